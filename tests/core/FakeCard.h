// A card for tests: logs its bus accesses and fan-out calls, answers fixed bytes, saves
// one field of its own after the card header.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "base/Card.h"
#include "core/CardKinds.h"
#include "platform/Archive.h"

class CFakeCard : public CCard {
 public:
  struct Access {
    char kind;  // 'r' ReadIo, 'w' WriteIo, 'R' ReadRom, 'W' WriteRom
    WORD addr;
    BYTE value;
    bool operator==(const Access&) const = default;
  };

  explicit CFakeCard(int nType, const BYTE* pRom = nullptr) {
    m_nType = nType;
    m_strName = "Fake card";
    m_pRom = pRom;
  }
  ~CFakeCard() override { ++s_nDestroyed; }

  BYTE ReadIo(WORD addr) override {
    m_log.push_back({'r', addr, m_byIo});
    return m_byIo;
  }
  void WriteIo(WORD addr, BYTE value) override { m_log.push_back({'w', addr, value}); }
  BYTE ReadRom(WORD addr) override {
    const BYTE by = CCard::ReadRom(addr);
    m_log.push_back({'R', addr, by});
    return by;
  }
  void WriteRom(WORD addr, BYTE value) override { m_log.push_back({'W', addr, value}); }
  void Configure() override { ++m_nConfigures; }
  void Update(int nCycles) override { m_nCycles += nCycles; }
  void Reset() override { ++m_nResets; }
  void OnStart() override { ++m_nStarts; }
  void Serialize(CArchive& ar) override {
    CCard::Serialize(ar);
    if (ar.IsStoring())
      ar << m_nExtra;
    else
      ar >> m_nExtra;
  }
  void Led(int nState) { ReportLed(nState); }

  std::vector<Access> m_log;
  BYTE m_byIo = 0x5A;
  int m_nConfigures = 0, m_nCycles = 0, m_nResets = 0, m_nStarts = 0;
  int m_nExtra = 0;  // the card's own saved field
  static inline int s_nDestroyed = 0;
};

// A factory that builds fake cards of any CardType.
inline CCard* CreateFakeCard(int nType) { return new CFakeCard(nType); }

// A card type number no kind has: one past the highest in the table.
inline int UnknownCardType() {
  int n = CARD_EMPTY;
  for (const CardKind& kind : CardKinds()) n = std::max(n, kind.nType);
  return n + 1;
}
