// The card kinds this program can build.
#include "cards/DiskInterface.h"
#include "cards/MouseCard.h"
#include "cards/Quillon.h"
#include "core/CardKinds.h"
#include "sound/Phasor.h"

namespace {
template <class T>
CCard* Make() {
  return new T;
}

// clang-format off
constexpr CardKind kKinds[] = {
  // type         name                 factory                     ROM page  lights  panel
  {CARD_MOUSE,  "Mouse Interface",   &Make<CMouseCard>,          true,     false,  true},
  {CARD_DISK2,  "Apple Disk II",     &Make<CDiskInterface>,      true,     true,   true},
  {CARD_PHASOR, "Mocking B./Phasor", &Make<CPhasor>,             false,    false,  true},
  {CARD_HDD,    "Quillon HDD",       &Make<CQuillon>,            true,     true,   false},
};
// clang-format on
}  // namespace

std::span<const CardKind> CardKinds() { return kKinds; }

const CardKind* FindCardKind(int nType) {
  for (const CardKind& kind : kKinds)
    if (kind.nType == nType) return &kind;
  return nullptr;
}

CCard* CreateCardOfType(int nType) {
  const CardKind* pKind = FindCardKind(nType);
  return pKind ? pKind->pfnCreate() : nullptr;
}
