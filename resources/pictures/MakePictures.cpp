// Build-time tool: turns the text-art pictures of this folder into the program's picture
// resources, both in the 16-colour forms the desktop's own files use.
//
//   MakePictures strip <toolbar.txt> <width> <height> <out.bmp>
//       every picture of the file, each width x height, side by side in file order:
//       one bitmap file of 4 bits per pixel ('.' is light grey, the button face)
//   MakePictures icon <icon.txt> <out.ico>
//       every picture of the file (square, at most 255 pixels a side) as one image of an
//       icon file: 4 bits per pixel and a transparency mask ('.' is transparent)
//
// Pixels are characters naming the 16 colours (see toolbar.txt); rows run top to bottom.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The 16 colours, in the order of the desktop's standard 16-colour palette.
constexpr char kCodes[] = "krgybmcsdRGYBMCw";
constexpr std::uint32_t kPalette[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                        0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                        0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
constexpr int kFace = 7;  // light grey: what '.' means in a toolbar picture

struct Picture {
  std::string name;
  std::vector<std::string> rows;
  int Width() const { return rows.empty() ? 0 : static_cast<int>(rows[0].size()); }
  int Height() const { return static_cast<int>(rows.size()); }
};

bool Fail(const std::string& where, const std::string& what) {
  std::cerr << where << ": " << what << "\n";
  return false;
}

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// Colour index of a pixel character; -1 for '.', -2 for anything else.
int ColourOf(char c) {
  if (c == '.') return -1;
  for (int i = 0; i < 16; ++i)
    if (kCodes[i] == c) return i;
  return -2;
}

bool ReadPictures(const std::string& path, std::vector<Picture>& out) {
  std::ifstream in(path);
  if (!in) return Fail(path, "cannot open");
  std::string text;
  int lineNo = 0;
  while (std::getline(in, text)) {
    ++lineNo;
    const std::string line = Trim(text);
    const std::string where = path + ":" + std::to_string(lineNo);
    if (line.empty() || line[0] == ';') continue;
    if (line.rfind("picture ", 0) == 0) {
      out.push_back({Trim(line.substr(8)), {}});
      continue;
    }
    if (out.empty()) return Fail(where, "a row before the first \"picture\" line");
    for (char c : line)
      if (ColourOf(c) == -2) return Fail(where, std::string("unknown colour '") + c + "'");
    Picture& p = out.back();
    if (!p.rows.empty() && line.size() != p.rows[0].size())
      return Fail(where, "rows of one picture differ in length");
    p.rows.push_back(line);
  }
  if (out.empty()) return Fail(path, "no picture");
  return true;
}

void Put16(std::vector<unsigned char>& v, unsigned n) {
  v.push_back(static_cast<unsigned char>(n & 0xFF));
  v.push_back(static_cast<unsigned char>((n >> 8) & 0xFF));
}
void Put32(std::vector<unsigned char>& v, std::uint32_t n) {
  Put16(v, n & 0xFFFF);
  Put16(v, n >> 16);
}

// The information header, the palette, then the 4-bit rows bottom-up (each padded to 4
// bytes), and with a mask its 1-bit rows bottom-up (bit set: transparent).
std::vector<unsigned char> Dib(const Picture& p, bool bMask) {
  const int w = p.Width(), h = p.Height();
  const int stride = (w * 4 + 31) / 32 * 4, maskStride = (w + 31) / 32 * 4;
  std::vector<unsigned char> v;
  Put32(v, 40);
  Put32(v, static_cast<std::uint32_t>(w));
  Put32(v, static_cast<std::uint32_t>(bMask ? 2 * h : h));
  Put16(v, 1);
  Put16(v, 4);
  Put32(v, 0);  // no compression
  Put32(v, static_cast<std::uint32_t>(stride * h + (bMask ? maskStride * h : 0)));
  Put32(v, 2835);  // 72 dots per inch
  Put32(v, 2835);
  Put32(v, 16);
  Put32(v, 0);
  for (std::uint32_t rgb : kPalette) Put32(v, rgb);  // blue, green, red, 0 in the file
  for (int y = h - 1; y >= 0; --y) {
    std::vector<unsigned char> row(static_cast<std::size_t>(stride), 0);
    for (int x = 0; x < w; ++x) {
      const int c = ColourOf(p.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
      const int index = c < 0 ? (bMask ? 0 : kFace) : c;
      row[static_cast<std::size_t>(x / 2)] |= static_cast<unsigned char>(x % 2 ? index : index << 4);
    }
    v.insert(v.end(), row.begin(), row.end());
  }
  if (bMask) {
    for (int y = h - 1; y >= 0; --y) {
      std::vector<unsigned char> row(static_cast<std::size_t>(maskStride), 0);
      for (int x = 0; x < w; ++x)
        if (p.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '.')
          row[static_cast<std::size_t>(x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
      v.insert(v.end(), row.begin(), row.end());
    }
  }
  return v;
}

bool Write(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out.good() || Fail(path, "cannot write");
}

bool MakeStrip(const std::string& in, int w, int h, const std::string& out) {
  std::vector<Picture> pictures;
  if (!ReadPictures(in, pictures)) return false;
  Picture strip{"strip", std::vector<std::string>(static_cast<std::size_t>(h))};
  for (const Picture& p : pictures) {
    if (p.Width() != w || p.Height() != h)
      return Fail(in, "picture \"" + p.name + "\" is not " + std::to_string(w) + " x " + std::to_string(h));
    for (int y = 0; y < h; ++y)
      strip.rows[static_cast<std::size_t>(y)] += p.rows[static_cast<std::size_t>(y)];
  }
  const std::vector<unsigned char> dib = Dib(strip, false);
  std::vector<unsigned char> file = {'B', 'M'};
  Put32(file, static_cast<std::uint32_t>(14 + dib.size()));
  Put32(file, 0);
  Put32(file, 14 + 40 + 64);  // the pixels follow the header and the palette
  file.insert(file.end(), dib.begin(), dib.end());
  return Write(out, file);
}

bool MakeIcon(const std::string& in, const std::string& out) {
  std::vector<Picture> pictures;
  if (!ReadPictures(in, pictures)) return false;
  std::vector<std::vector<unsigned char>> images;
  for (const Picture& p : pictures) {
    if (p.Width() != p.Height() || p.Width() > 255)
      return Fail(in, "picture \"" + p.name + "\" is not square");
    images.push_back(Dib(p, true));
  }
  // The directory: a header, one 16-byte entry per image, then the images.
  std::vector<unsigned char> file;
  Put16(file, 0);
  Put16(file, 1);  // an icon
  Put16(file, static_cast<unsigned>(images.size()));
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    file.push_back(static_cast<unsigned char>(pictures[i].Width()));
    file.push_back(static_cast<unsigned char>(pictures[i].Height()));
    file.push_back(16);  // colours
    file.push_back(0);
    Put16(file, 1);  // planes
    Put16(file, 4);  // bits per pixel
    Put32(file, static_cast<std::uint32_t>(images[i].size()));
    Put32(file, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const auto& image : images) file.insert(file.end(), image.begin(), image.end());
  return Write(out, file);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "strip" && argc == 6)
    return MakeStrip(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argv[5]) ? 0 : 1;
  if (mode == "icon" && argc == 4) return MakeIcon(argv[2], argv[3]) ? 0 : 1;
  std::cerr << "usage: MakePictures strip <in.txt> <width> <height> <out.bmp> | icon <in.txt> <out.ico>\n";
  return 2;
}
