// Affine transforms and colour scales.
#include "client/gfx/gfx.hpp"

#include <cmath>

namespace kestrel::gfx {

// Scales the x row (A, B, TX) by sx and the y row by sy, so the scale acts after the existing
// transform.
void GeoM::Scale(double sx, double sy) {
  A *= sx;
  B *= sx;
  TX *= sx;
  C *= sy;
  D *= sy;
  TY *= sy;
}

void GeoM::Translate(double tx, double ty) {
  TX += tx;
  TY += ty;
}

void GeoM::Rotate90(int quarter_turns) {
  // Clockwise on screen (y points down): (x, y) -> (-y, x), applied after the current transform.
  int n = ((quarter_turns % 4) + 4) % 4;
  for (int i = 0; i < n; i++) {
    GeoM g = *this;
    A = -g.C;
    B = -g.D;
    TX = -g.TY;
    C = g.A;
    D = g.B;
    TY = g.TX;
  }
}

// The new matrix is after times this: translate (1, 0) then Concat a scale of 2 gives TX 2.
void GeoM::Concat(const GeoM& a) {
  GeoM g = *this;
  A = a.A * g.A + a.B * g.C;
  B = a.A * g.B + a.B * g.D;
  TX = a.A * g.TX + a.B * g.TY + a.TX;
  C = a.C * g.A + a.D * g.C;
  D = a.C * g.B + a.D * g.D;
  TY = a.C * g.TX + a.D * g.TY + a.TY;
}

void GeoM::Apply(double x, double y, double* ox, double* oy) const {
  *ox = A * x + B * y + TX;
  *oy = C * x + D * y + TY;
}

// Premultiplies: (255, 0, 0, 128) scales R and A by about 0.5, G and B to zero.
void ColorScale::ScaleWithColor(Color c) {
  float a = c.A / 255.0f;
  R *= c.R / 255.0f * a;
  G *= c.G / 255.0f * a;
  B *= c.B / 255.0f * a;
  A *= a;
}

void ColorScale::ScaleAlpha(float a) {
  R *= a;
  G *= a;
  B *= a;
  A *= a;
}

bool GeoM::IsFinite() const {
  return std::isfinite(A) && std::isfinite(B) && std::isfinite(C) && std::isfinite(D) &&
         std::isfinite(TX) && std::isfinite(TY);
}

}  // namespace kestrel::gfx
