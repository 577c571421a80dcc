// Makes the program's default ring and alarm sounds: short tones computed
// here, written as 16-bit mono PCM WAV files under the names the settings
// default to. The build runs it into the system folder beside the program.
//
//   quorvic_default_sounds FOLDER

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 16000;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<double>; // -1 .. 1

// A tone of `seconds` made of the partials (frequency, weight), shaped by
// `envelope` (the time since the tone began, in seconds).
Samples tone(double seconds, std::vector<std::pair<double, double>> partials,
             const std::function<double(double)> &envelope)
{
    Samples out(std::size_t(seconds * kRate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kRate;
        double v = 0;
        for (const auto &[frequency, weight] : partials)
            v += weight * std::sin(2 * kPi * frequency * t);
        out[i] = v * envelope(t);
    }
    return out;
}

Samples silence(double seconds)
{
    return Samples(std::size_t(seconds * kRate), 0.0);
}

void append(Samples &to, const Samples &more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// Soft edges (5 ms) so that no burst clicks.
double edges(double t, double length)
{
    const double ramp = 0.005;
    return std::min({1.0, t / ramp, (length - t) / ramp});
}

// A telephone bell: the clapper's trill (the tone on and off 20 times a
// second) in bursts of `burst` seconds with `gap` between them.
Samples bell(double pitch, int bursts, double burst, double gap)
{
    Samples out;
    for (int b = 0; b < bursts; ++b) {
        append(out, tone(burst, {{pitch, 0.6}, {pitch * 1.5, 0.25}, {pitch * 2.7, 0.1}}, [burst](double t) {
                   const bool struck = std::fmod(t, 0.05) < 0.03;
                   return edges(t, burst) * (struck ? 1.0 : 0.35);
               }));
        append(out, silence(gap));
    }
    return out;
}

// Two chime notes, each dying away.
Samples ding_dong()
{
    Samples out;
    for (const auto &[pitch, length] : {std::pair{659.25, 0.55}, std::pair{523.25, 0.9}}) {
        append(out, tone(length, {{pitch, 0.6}, {pitch * 2, 0.2}, {pitch * 3, 0.08}},
                         [length](double t) { return edges(t, length) * std::exp(-t * 4.0); }));
    }
    return out;
}

// An alarm clock's beeps: four short ones, then a rest.
Samples alarm()
{
    Samples out;
    for (int b = 0; b < 4; ++b) {
        append(out, tone(0.12, {{2000, 0.5}, {4000, 0.1}}, [](double t) { return edges(t, 0.12); }));
        append(out, silence(0.08));
    }
    append(out, silence(0.4));
    return out;
}

void put16(std::FILE *f, std::uint16_t v)
{
    const unsigned char b[2] = {static_cast<unsigned char>(v & 0xff), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

void put32(std::FILE *f, std::uint32_t v)
{
    put16(f, std::uint16_t(v & 0xffff));
    put16(f, std::uint16_t(v >> 16));
}

bool write_wav(const std::string &path, const Samples &samples)
{
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const auto bytes = std::uint32_t(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    put32(f, 36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);        // the format block's size
    put16(f, 1);         // PCM
    put16(f, 1);         // mono
    put32(f, kRate);     // samples a second
    put32(f, kRate * 2); // bytes a second
    put16(f, 2);         // bytes a sample
    put16(f, 16);        // bits a sample
    std::fwrite("data", 1, 4, f);
    put32(f, bytes);
    for (double v : samples) {
        const double clipped = std::max(-1.0, std::min(1.0, v * 0.8));
        put16(f, std::uint16_t(std::int16_t(std::lround(clipped * 32767))));
    }
    const bool ok = !std::ferror(f);
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const std::pair<const char *, Samples> sounds[] = {
        {"cti_bell_00.wav", bell(1100, 2, 0.5, 0.25)},     // a known caller's ring
        {"cti_bell_03.wav", bell(850, 3, 0.3, 0.15)},      // an unknown caller's ring
        {"cti_dingdong_00.wav", ding_dong()},               // the ring window
        {"alram01.wav", alarm()},                            // the alarm clock
    };
    for (const auto &[name, samples] : sounds) {
        if (!write_wav(folder + '/' + name, samples)) {
            std::fprintf(stderr, "%s/%s: not written\n", folder.c_str(), name);
            return 1;
        }
    }
    return 0;
}
