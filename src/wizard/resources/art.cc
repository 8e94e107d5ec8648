// The wizard's pictures and icons, drawn here rather than shipped as files:
// a deep-blue column with a soft light from the top, a small monitor at the
// foot (this is a display driver's installer) and one emblem per step.
// Shapes are filled by 4 x 4 supersampling of plain geometric tests, which
// keeps the edges smooth without an imaging library.
#include <cmath>
#include <functional>
#include <map>
#include <mutex>

#include "wizard/resources/resources.h"
#include "wizard/resources/resource_ids.h"

namespace {
struct Canvas {
  Image image;
  Canvas(ULONG id, int w, int h, uint32_t fill = 0) {
    image.id = id, image.width = w, image.height = h;
    image.pixels.assign(static_cast<size_t>(w) * h, fill);
  }
  // Blends `color` (0xRRGGBB) with opacity alpha (0..1) into pixel (x, y).
  void Blend(int x, int y, uint32_t color, double alpha) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height || alpha <= 0) return;
    uint32_t& p = image.pixels[static_cast<size_t>(y) * image.width + x];
    double a0 = ((p >> 24) & 0xFF) / 255.0, a = alpha + a0 * (1 - alpha);
    auto mix = [&](int shift) {
      double src = (color >> shift) & 0xFF, dst = (p >> shift) & 0xFF;
      return a > 0 ? static_cast<uint32_t>(std::lround((src * alpha + dst * a0 * (1 - alpha)) / a))
                   : 0u;
    };
    p = (static_cast<uint32_t>(std::lround(a * 255)) << 24) | (mix(16) << 16) | (mix(8) << 8) |
        mix(0);
  }
  // Fills where inside(x, y) holds; coordinates in pels, y down.
  void Fill(double x0, double y0, double x1, double y1, uint32_t color,
            const std::function<bool(double, double)>& inside, double opacity = 1) {
    for (int y = std::max(0, static_cast<int>(y0)); y <= std::min(image.height - 1, static_cast<int>(y1)); ++y)
      for (int x = std::max(0, static_cast<int>(x0)); x <= std::min(image.width - 1, static_cast<int>(x1)); ++x) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
        Blend(x, y, color, opacity * hits / 16.0);
      }
  }
  void Circle(double cx, double cy, double r, uint32_t color, double opacity = 1) {
    Fill(cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1, color,
         [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; },
         opacity);
  }
  void Ring(double cx, double cy, double r, double width, uint32_t color, double opacity = 1) {
    Fill(cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1, color, [=](double x, double y) {
      double d = std::hypot(x - cx, y - cy);
      return d <= r && d >= r - width;
    }, opacity);
  }
  void Box(double x0, double y0, double x1, double y1, double radius, uint32_t color,
           double opacity = 1) {
    Fill(x0 - 1, y0 - 1, x1 + 1, y1 + 1, color, [=](double x, double y) {
      double dx = std::max({x0 + radius - x, 0.0, x - (x1 - radius)});
      double dy = std::max({y0 + radius - y, 0.0, y - (y1 - radius)});
      return x >= x0 && x <= x1 && y >= y0 && y <= y1 && dx * dx + dy * dy <= radius * radius;
    }, opacity);
  }
  // A stroke from (ax, ay) to (bx, by) with round ends.
  void Line(double ax, double ay, double bx, double by, double width, uint32_t color,
            double opacity = 1) {
    double r = width / 2;
    Fill(std::min(ax, bx) - r - 1, std::min(ay, by) - r - 1, std::max(ax, bx) + r + 1,
         std::max(ay, by) + r + 1, color, [=](double x, double y) {
           double vx = bx - ax, vy = by - ay, len2 = vx * vx + vy * vy;
           double t = len2 > 0 ? std::clamp(((x - ax) * vx + (y - ay) * vy) / len2, 0.0, 1.0) : 0;
           double dx = x - (ax + t * vx), dy = y - (ay + t * vy);
           return dx * dx + dy * dy <= r * r;
         }, opacity);
  }
  void Triangle(double ax, double ay, double bx, double by, double cx, double cy, uint32_t color,
                double opacity = 1) {
    auto side = [](double px, double py, double qx, double qy, double x, double y) {
      return (qx - px) * (y - py) - (qy - py) * (x - px);
    };
    Fill(std::min({ax, bx, cx}) - 1, std::min({ay, by, cy}) - 1, std::max({ax, bx, cx}) + 1,
         std::max({ay, by, cy}) + 1, color, [=](double x, double y) {
           double d1 = side(ax, ay, bx, by, x, y), d2 = side(bx, by, cx, cy, x, y),
                  d3 = side(cx, cy, ax, ay, x, y);
           return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
         }, opacity);
  }
};

constexpr uint32_t kWhite = 0xFFFFFF, kPale = 0xCFE3F5, kGold = 0xF2C14E, kGreen = 0x6CCB8A;

uint32_t Lerp(uint32_t a, uint32_t b, double t) {
  auto c = [&](int s) {
    return static_cast<uint32_t>(std::lround(((a >> s) & 0xFF) * (1 - t) + ((b >> s) & 0xFF) * t));
  };
  return 0xFF000000u | (c(16) << 16) | (c(8) << 8) | c(0);
}

// The column every page shares: gradient, light, a horizon line and the
// monitor at the foot; `emblem` draws the page's own sign around (50, 80).
Image Page(ULONG id, const std::function<void(Canvas&)>& emblem) {
  Canvas c(id, kPictureWidth, kPictureHeight);
  for (int y = 0; y < kPictureHeight; ++y)
    for (int x = 0; x < kPictureWidth; ++x)
      c.image.pixels[static_cast<size_t>(y) * kPictureWidth + x] =
          Lerp(0x0B1F4B, 0x1B6F86, static_cast<double>(y) / (kPictureHeight - 1));
  c.Circle(50, -30, 95, kWhite, 0.07);
  c.Circle(50, -30, 70, kWhite, 0.06);
  for (int i = 0; i < 6; ++i) c.Line(-10, 150 + i * 18, 110, 120 + i * 18, 1, kWhite, 0.05);
  c.Circle(50, 80, 36, kWhite, 0.10);
  emblem(c);
  // Monitor: screen with its own small sky, neck and foot.
  c.Box(18, 200, 82, 244, 4, 0xDDE6F0);
  for (int y = 204; y < 239; ++y)
    for (int x = 22; x < 79; ++x)
      c.image.pixels[static_cast<size_t>(y) * kPictureWidth + x] =
          Lerp(0x2A5CAA, 0x59B7D9, (y - 204) / 34.0);
  c.Circle(64, 214, 5, kGold, 0.9);
  c.Triangle(22, 238, 44, 218, 62, 238, 0x1D4A7A, 0.9);
  c.Triangle(40, 238, 62, 222, 78, 238, 0x24608F, 0.9);
  c.Box(45, 244, 55, 252, 0, 0xB8C6D6);
  c.Box(34, 252, 66, 256, 2, 0xDDE6F0);
  c.Box(10, 266, 90, 267, 0, kWhite, 0.35);
  return c.image;
}

Image MakePicture(ULONG id) {
  switch (id) {
    case 316:  // welcome: a sun rising over the horizon
      return Page(id, [](Canvas& c) {
        for (int i = 0; i < 9; ++i) {
          double a = M_PI * (i / 8.0);
          c.Line(50 + 24 * std::cos(a), 92 - 24 * std::sin(a), 50 + 34 * std::cos(a),
                 92 - 34 * std::sin(a), 3, kGold);
        }
        c.Fill(26, 68, 74, 92, kGold, [](double x, double y) {
          return y <= 92 && std::hypot(x - 50, y - 92) <= 19;
        });
        c.Line(18, 93, 82, 93, 2, kWhite, 0.9);
      });
    case 317:  // licence: a page of text with a seal
      return Page(id, [](Canvas& c) {
        c.Box(30, 52, 70, 106, 3, kWhite);
        for (int i = 0; i < 6; ++i) c.Line(36, 62 + i * 7, i == 5 ? 52 : 64, 62 + i * 7, 2, 0x8AA4C4);
        c.Circle(64, 100, 9, kGold);
        c.Triangle(58, 106, 62, 118, 66, 108, kGold);
        c.Triangle(66, 108, 70, 118, 72, 104, kGold);
      });
    case 318:  // updates and drivers: a globe
      return Page(id, [](Canvas& c) {
        c.Circle(50, 80, 26, 0x3C8DD8);
        c.Ring(50, 80, 26, 2.5, kWhite);
        c.Fill(24, 54, 76, 106, kWhite, [](double x, double y) {
          double e = std::fabs(std::hypot((x - 50) / 12.0, (y - 80) / 26.0) - 1);
          return e < 0.09 && std::hypot(x - 50, y - 80) < 26;
        });
        c.Line(50, 54, 50, 106, 2.5, kWhite);
        c.Line(25, 80, 75, 80, 2.5, kWhite);
        c.Line(29, 67, 71, 67, 2, kWhite, 0.8);
        c.Line(29, 93, 71, 93, 2, kWhite, 0.8);
      });
    case 319:  // installation type: two packages
      return Page(id, [](Canvas& c) {
        c.Box(24, 78, 54, 106, 2, 0xC98B4B);
        c.Box(24, 78, 54, 84, 1, 0xE0A866);
        c.Box(46, 56, 76, 84, 2, 0xD99A56);
        c.Box(46, 56, 76, 62, 1, 0xF0BE7E);
        c.Line(61, 56, 61, 84, 3, kPale, 0.8);
        c.Line(39, 78, 39, 106, 3, kPale, 0.8);
      });
    case 320:  // destination: a folder
      return Page(id, [](Canvas& c) {
        c.Box(24, 60, 48, 72, 3, 0xE8B44A);
        c.Box(24, 66, 76, 104, 3, 0xE8B44A);
        c.Box(24, 72, 76, 104, 3, kGold);
        c.Line(30, 80, 70, 80, 1.5, kWhite, 0.6);
      });
    case 321:  // ready: a checklist
      return Page(id, [](Canvas& c) {
        c.Box(28, 52, 72, 108, 3, kWhite);
        for (int i = 0; i < 4; ++i) {
          double y = 62 + i * 12;
          c.Box(33, y - 3, 39, y + 3, 1, 0x8AA4C4);
          c.Line(44, y, 66, y, 2, 0x8AA4C4);
          c.Line(33, y, 36, y + 3, 2, kGreen);
          c.Line(36, y + 3, 41, y - 5, 2, kGreen);
        }
      });
    case 322:  // installing: an arrow into a drive
      return Page(id, [](Canvas& c) {
        c.Line(50, 50, 50, 82, 9, kWhite);
        c.Triangle(34, 78, 66, 78, 50, 96, kWhite);
        c.Box(26, 98, 74, 112, 3, 0xDDE6F0);
        c.Circle(66, 105, 2.5, kGreen);
      });
    default:  // completed: a check mark in a circle
      return Page(id, [](Canvas& c) {
        c.Circle(50, 80, 26, kGreen);
        c.Ring(50, 80, 26, 2.5, kWhite, 0.9);
        c.Line(38, 81, 47, 91, 6, kWhite);
        c.Line(47, 91, 64, 68, 6, kWhite);
      });
  }
}

// The window icon: a blue tile with a disc and an arrow going down into it.
Image MakeWindowIcon() {
  Canvas c(kWindowIcon, 32, 32);
  c.Box(1, 1, 31, 31, 6, 0x1B4F8F);
  c.Box(1, 1, 31, 16, 6, 0x2A6DB5, 0.6);
  c.Box(6, 21, 26, 27, 2, 0xDDE6F0);
  c.Circle(22, 24, 1.5, kGreen);
  c.Line(16, 5, 16, 14, 4, kWhite);
  c.Triangle(10, 12, 22, 12, 16, 19, kWhite);
  return c.image;
}

// The folder of the directory list, small-icon size.
Image MakeFolderIcon() {
  Canvas c(kFolderIcon, 16, 16);
  c.Box(1, 3, 7, 6, 1, 0xC9962F);
  c.Box(1, 4, 15, 14, 1, 0xC9962F);
  c.Box(1, 6, 15, 14, 1, kGold);
  c.Line(2, 7, 14, 7, 0.8, kWhite, 0.5);
  return c.image;
}
}  // namespace

const Image* WizardImage(ULONG id) {
  bool known = (id >= kFirstPicture && id <= kLastPicture) || id == kWindowIcon || id == kFolderIcon;
  if (!known) return nullptr;
  static std::mutex lock;
  static std::map<ULONG, Image> drawn;
  std::lock_guard<std::mutex> guard(lock);
  auto it = drawn.find(id);
  if (it == drawn.end()) {
    Image image = id == kWindowIcon ? MakeWindowIcon() : id == kFolderIcon ? MakeFolderIcon() : MakePicture(id);
    it = drawn.emplace(id, std::move(image)).first;
  }
  return &it->second;
}
