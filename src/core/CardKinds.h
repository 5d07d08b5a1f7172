// The card kinds this program can put in a slot, one row each: what the slots, the
// state file, the debugger's ROM peek, the disk lights and the control panel know of a
// kind. The rows live with the cards (src/cards/CardFactory.cpp), which know the
// classes; everything else reads them through these functions.
//
// Adding a kind: its number in CardType (the value the state file holds), its row, and
// the card's own files.
#pragma once

#include <span>

#include "base/Card.h"

struct CardKind {
  int nType;              // CardType; saved in the state file
  const char* pszName;    // the control panel's name for it
  CCard* (*pfnCreate)();  // a new card of this kind, mode 0
  bool bRomPage;          // $Cn00-$CnFF is a ROM image: the debugger may read it freely
  bool bDiskLights;       // a storage card: gets a disk-light group
  bool bInPanel;          // offered in the control panel's slot lists
};

// Every kind, in CardType order.
std::span<const CardKind> CardKinds();
// The row of nType; nullptr for CARD_EMPTY or a number no kind has.
const CardKind* FindCardKind(int nType);
