// Checks a password against its stored Argon2 hash, for the program that
// started it. Standard input: the stored text, a line end, then the
// password (the rest of the input, as it is). Standard output: "match" or
// "differ" and a line end. On input that is not of that form, nothing is
// written and the exit status is 2.

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

// Far more than a stored hash and a password ever take.
constexpr std::size_t kMaxInput = 8192;

void wipe(std::string &s)
{
    if (!s.empty())
        sodium_memzero(s.data(), s.size());
}

bool write_all(const char *text)
{
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(1, text, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text += n;
        left -= std::size_t(n);
    }
    return true;
}

} // namespace

int main()
{
    std::string input;
    char buffer[1024];
    for (;;) {
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            wipe(input);
            return 2;
        }
        if (n == 0)
            break;
        input.append(buffer, std::size_t(n));
        sodium_memzero(buffer, sizeof buffer);
        if (input.size() > kMaxInput) {
            wipe(input);
            return 2;
        }
    }
    const std::size_t end = input.find('\n');
    char stored[crypto_pwhash_STRBYTES] = {};
    if (end == std::string::npos || end >= sizeof stored || input.compare(0, 7, "$argon2") != 0
        || sodium_init() < 0) {
        wipe(input);
        return 2;
    }
    std::memcpy(stored, input.data(), end);
    const char *password = input.data() + end + 1;
    const std::size_t length = input.size() - end - 1;
    const bool match = crypto_pwhash_str_verify(stored, password, length) == 0;
    wipe(input);
    return write_all(match ? "match\n" : "differ\n") ? 0 : 2;
}
