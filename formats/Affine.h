// An affine map of coordinates, as drawings place their blocks and IGES files their entities:
// a 3x4 matrix, the last column the translation.
#pragma once

#include <array>

namespace tervane {

struct Affine {
    double m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

    // From the twelve values of a row-major 3x4 matrix (an IGES matrix entity's order).
    static Affine FromRows(const std::array<double, 12>& rows) {
        Affine a;
        for (size_t r = 0; r < 3; ++r) {
            for (size_t k = 0; k < 4; ++k) {
                a.m[r][k] = rows[4 * r + k];
            }
        }
        return a;
    }

    void Apply(const double in[3], double out[3]) const {
        for (int r = 0; r < 3; ++r) {
            out[r] = m[r][0] * in[0] + m[r][1] * in[1] + m[r][2] * in[2] + m[r][3];
        }
    }
    // This map after `inner`: first inner, then this.
    Affine After(const Affine& inner) const {
        Affine c;
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 4; ++k) {
                c.m[r][k] = m[r][0] * inner.m[0][k] + m[r][1] * inner.m[1][k] +
                            m[r][2] * inner.m[2][k] + (k == 3 ? m[r][3] : 0);
            }
        }
        return c;
    }
};

}  // namespace tervane
