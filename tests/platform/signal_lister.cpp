// A stand-in for a program the program starts (a player, the desktop's
// opener): it writes its process id and the signals it ignores and blocks,
// as the kernel has them for its process, into "$QUORVIC_SIG_OUT.txt". It
// changes none of them first, as a shell or an interpreter would.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

int main()
{
    const char *out = std::getenv("QUORVIC_SIG_OUT");
    if (!out)
        return 1;
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 1;
    std::string text = "pid " + std::to_string(::getpid()) + "\n";
    char line[512];
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "SigIgn:", 7) == 0 || std::strncmp(line, "SigBlk:", 7) == 0)
            text += line;
    }
    std::fclose(status);
    const std::string temporary = std::string(out) + ".tmp";
    std::FILE *file = std::fopen(temporary.c_str(), "w");
    if (!file)
        return 1;
    std::fputs(text.c_str(), file);
    if (std::fclose(file) != 0)
        return 1;
    return std::rename(temporary.c_str(), (std::string(out) + ".txt").c_str()) == 0 ? 0 : 1;
}
