// Lines of IGES files for tests, laid out by column, and a file of subfigures.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace tervane::test {

// A line of a file: data in columns 1-72 (or 1-64 and a pointer), section and number.
inline std::string Line(std::string data, char section, int number, int pointer = -1) {
    if (pointer >= 0) {
        data.resize(64, ' ');
        char p[12];
        std::snprintf(p, sizeof p, "%08d", pointer);
        data += p;
    }
    data.resize(72, ' ');
    char sequence[16];
    std::snprintf(sequence, sizeof sequence, "%c%07d", section, number);
    return data + sequence + "\r\n";
}

// A Directory entry: type and transformation matrix on its first line.
inline std::string Entry(int type, int parameter, int matrix, int sequence) {
    char first[73];
    std::snprintf(first, sizeof first, "%8d%8d%8d%8d%8d%8d%8d%8s%8d", type, parameter, 0, 0, 0, 0,
                  matrix, "", 0);
    char second[73];
    std::snprintf(second, sizeof second, "%8d%8d%8d%8d%8d%8s%8s%8s%8d", type, 0, 0, 1, 0, "", "",
                  "", 0);
    return Line(first, 'D', sequence) + Line(second, 'D', sequence + 1);
}

// A file of subfigures: definition A holds two points (the second placed by its own matrix,
// up 10 in Z), and is placed by an instance moved by (10, 20, 30) and scaled by `scale`, and by
// one turned a quarter about Z by its matrix; definition B holds an instance of A moved by
// (1, 1, 1), and an instance of B moves it up 100 and scales it by `nestedScale`. With
// `unused`, a definition that no instance places holds a point (99, 99, 99).
inline std::string SubfigureFile(double scale, double nestedScale, bool unused) {
    struct Record {
        int type;
        std::string text;
        int matrix;
    };
    char first[64];
    std::snprintf(first, sizeof first, "408,7,10.,20.,30.,%g;", scale);
    char nested[64];
    std::snprintf(nested, sizeof nested, "408,17,0.,0.,100.,%g;", nestedScale);
    std::vector<Record> records = {
        {116, "116,1.,2.,3.;", 0},
        {116, "116,4.,5.,6.;", 5},
        {124, "124,1.,0.,0.,0.,0.,1.,0.,0.,0.,0.,1.,10.;", 0},
        {308, "308,0,1HA,2,1,3;", 0},
        {408, first, 0},
        {408, "408,7,0.,0.,0.,1.;", 13},
        {124, "124,0.,-1.,0.,0.,1.,0.,0.,0.,0.,0.,1.,0.;", 0},
        {116, "116,7.,8.,9.;", 0},
        {308, "308,1,1HB,1,19;", 0},
        {408, "408,7,1.,1.,1.,1.;", 0},
        {408, nested, 0},
    };
    if (unused) {
        records.push_back({116, "116,99.,99.,99.;", 0});
        records.push_back({308, "308,0,1HC,1,23;", 0});
    }
    std::string file =
        Line("Subfigures", 'S', 1) + Line("1H,,1H;,,,,,32,38,7,308,15,,1.,2,2HMM;", 'G', 1);
    for (size_t i = 0; i < records.size(); ++i) {
        file += Entry(records[i].type, static_cast<int>(i) + 1, records[i].matrix,
                      2 * static_cast<int>(i) + 1);
    }
    for (size_t i = 0; i < records.size(); ++i) {
        file += Line(records[i].text, 'P', static_cast<int>(i) + 1, 2 * static_cast<int>(i) + 1);
    }
    char terminate[40];
    std::snprintf(terminate, sizeof terminate, "S0000001G0000001D%07dP%07d",
                  2 * static_cast<int>(records.size()), static_cast<int>(records.size()));
    return file + Line(terminate, 'T', 1);
}

}  // namespace tervane::test
