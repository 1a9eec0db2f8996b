// The yardstick of the converter benchmarks: a lean single-threaded CSV to CSV converter, as a
// careful programmer writes one in an afternoon. The whole file in memory, std::from_chars to
// read x,y,z a line, std::to_chars (shortest exact) to write them. No units, no checks beyond a
// line that is not three numbers.
//   LeanConvert INPUT OUTPUT
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: LeanConvert INPUT OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> values;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        for (int k = 0; k < 3; ++k) {
            while (p < end && (*p == ' ' || *p == ',')) {
                ++p;
            }
            double v = 0;
            const auto [next, error] = std::from_chars(p, end, v);
            if (error != std::errc()) {
                std::fprintf(stderr, "LeanConvert: not a number at byte %td\n", p - text.data());
                return 1;
            }
            values.push_back(v);
            p = next;
        }
        while (p < end && (*p == '\r' || *p == '\n' || *p == ' ')) {
            ++p;
        }
    }
    std::string out;
    out.reserve(values.size() * 20);
    char number[32];
    for (size_t i = 0; i < values.size(); ++i) {
        const char* e = std::to_chars(number, number + sizeof number, values[i]).ptr;
        out.append(number, static_cast<size_t>(e - number));
        out += (i % 3 == 2) ? "\r\n" : ",";
    }
    std::ofstream(argv[2], std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
    return 0;
}
