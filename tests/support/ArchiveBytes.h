// Saved-state bytes: what an object's Serialize stores into a memory archive, and a load
// of given bytes through it.
#pragma once

#include <functional>
#include <vector>

#include "platform/Archive.h"
#include "platform/File.h"

// The bytes that write stores.
inline std::vector<BYTE> Store(const std::function<void(CArchive&)>& write) {
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  write(ar);
  ar.Close();
  return file.Data();
}

// Runs read on a loading archive over bytes.
inline void Load(const std::vector<BYTE>& bytes, const std::function<void(CArchive&)>& read) {
  CMemFile file(bytes);
  CArchive ar(&file, CArchive::load);
  read(ar);
}

template <class T>
concept Serializable = requires(T& obj, CArchive& ar) {
  obj.Serialize(ar);
};

template <Serializable T>
std::vector<BYTE> Save(T& obj) {
  return Store([&](CArchive& ar) { obj.Serialize(ar); });
}

template <Serializable T>
void Load(T& obj, const std::vector<BYTE>& bytes) {
  Load(bytes, [&](CArchive& ar) { obj.Serialize(ar); });
}

// A load of bytes as a status file of version nVersion holds them; the version in force
// before is restored afterwards, an exception included.
template <Serializable T>
void LoadVersion(T& obj, const std::vector<BYTE>& bytes, int nVersion) {
  struct Restore {
    int saved = g_nStatusVersion;
    ~Restore() { g_nStatusVersion = saved; }
  } restore;
  g_nStatusVersion = nVersion;
  Load(obj, bytes);
}
