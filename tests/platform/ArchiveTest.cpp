#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Archive.h"

namespace {

std::vector<BYTE> Store(const std::function<void(CArchive&)>& write) {
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  write(ar);
  ar.Close();
  return file.Data();
}

TEST(ArchiveTest, PrimitivesAreLittleEndianWithoutPadding) {
  auto bytes = Store([](CArchive& ar) {
    ar << static_cast<BYTE>(0xAB) << static_cast<WORD>(0x1234) << static_cast<int>(-2)
       << static_cast<DWORD>(0x89617391) << static_cast<BOOL>(TRUE);
  });
  std::vector<BYTE> expect = {0xAB, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x91, 0x73, 0x61, 0x89, 1, 0, 0, 0};
  EXPECT_EQ(bytes, expect);

  CMemFile in(bytes);
  CArchive ar(&in, CArchive::load);
  BYTE b;
  WORD w;
  int i;
  DWORD d;
  BOOL f;
  ar >> b >> w >> i >> d >> f;
  EXPECT_EQ(b, 0xAB);
  EXPECT_EQ(w, 0x1234);
  EXPECT_EQ(i, -2);
  EXPECT_EQ(d, 0x89617391u);
  EXPECT_EQ(f, TRUE);
}

TEST(ArchiveTest, StringPrefixForms) {
  struct Case {
    std::size_t length;
    std::vector<BYTE> prefix;
  };
  const Case cases[] = {
      {0, {0x00}},
      {254, {0xFE}},
      {255, {0xFF, 0xFF, 0x00}},
      {300, {0xFF, 0x2C, 0x01}},
      {65533, {0xFF, 0xFD, 0xFF}},
      {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
      {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
  };
  for (const Case& c : cases) {
    CString s(std::string(c.length, 'x'));
    auto bytes = Store([&](CArchive& ar) { ar << s; });
    ASSERT_EQ(bytes.size(), c.prefix.size() + c.length) << c.length;
    EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), bytes.begin())) << c.length;
    CMemFile in(bytes);
    CArchive ar(&in, CArchive::load);
    CString back;
    ar >> back;
    EXPECT_EQ(back, s) << c.length;
  }
}

TEST(ArchiveTest, ReadsWideStringAndSixtyFourBitCount) {
  // 16-bit-character marker, then a count of 2 units.
  std::vector<BYTE> wide = {0xFF, 0xFE, 0xFF, 0x02, 'h', 0, 'i', 0};
  CMemFile in(wide);
  CArchive ar(&in, CArchive::load);
  CString s;
  ar >> s;
  EXPECT_EQ(s, "hi");

  std::vector<BYTE> big = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c'};
  CMemFile in2(big);
  CArchive ar2(&in2, CArchive::load);
  ar2 >> s;
  EXPECT_EQ(s, "abc");
}

TEST(ArchiveTest, MalformedInputRaisesArchiveError) {
  const std::vector<std::vector<BYTE>> bad = {
      {},                                          // nothing at all
      {0x05, 'a', 'b'},                            // shorter than its length
      {0xFF, 0x10},                                // prefix cut inside its WORD
      {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x10},  // a DWORD length far beyond the data
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0, 0, 0, 0},  // 64-bit count >= 2^31
      {0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF},                                   // a second wide marker
      {0xFF, 0xFE, 0xFF, 0x04, 'a', 0},                                       // wide string cut short
  };
  for (std::size_t i = 0; i < bad.size(); ++i) {
    CMemFile in(bad[i]);
    CArchive ar(&in, CArchive::load);
    CString s;
    EXPECT_THROW(ar >> s, CArchiveException) << "case " << i;
  }
  // Every primitive truncated by one byte.
  auto full = Store([](CArchive& ar) { ar << static_cast<WORD>(1) << static_cast<DWORD>(2); });
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    CMemFile in(std::vector<BYTE>(full.begin(), full.begin() + static_cast<long>(cut)));
    CArchive ar(&in, CArchive::load);
    WORD w;
    DWORD d;
    EXPECT_THROW(ar >> w >> d, CArchiveException) << "cut at " << cut;
  }
}

TEST(ArchiveTest, BlocksAndLargeDataRoundTripThroughRealFile) {
  std::vector<BYTE> block(10000);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<BYTE>(i * 7);
  std::string path = ::testing::TempDir() + "archive_test_" + std::to_string(::getpid()) + ".bin";
  {
    CFile f;
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    CArchive ar(&f, CArchive::store);
    ar << static_cast<BYTE>(1);
    ar.Write(block.data(), static_cast<UINT>(block.size()));
    ar << CString("end");
    ar.Close();
    f.Close();
  }
  CFile f;
  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeRead));
  CArchive ar(&f, CArchive::load);
  BYTE b;
  std::vector<BYTE> back(block.size());
  CString s;
  ar >> b;
  ar.Read(back.data(), static_cast<UINT>(back.size()));
  ar >> s;
  EXPECT_EQ(back, block);
  EXPECT_EQ(s, "end");
  EXPECT_THROW(ar >> b, CArchiveException);
}

}  // namespace
