#include "platform/Object.h"

#include <cstring>
#include <vector>

namespace {
std::vector<const CRuntimeClass*>& Registry() {
  static std::vector<const CRuntimeClass*> classes;
  return classes;
}
}  // namespace

const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr,
                                             nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

void CObject::Serialize(CArchive&) {}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBase) const {
  for (const CRuntimeClass* p = this; p; p = p->m_pBaseClass)
    if (p == pBase) return true;
  return false;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* name) {
  for (const CRuntimeClass* p : Registry())
    if (std::strcmp(p->m_lpszClassName, name) == 0) return p;
  return nullptr;
}

CClassInit::CClassInit(const CRuntimeClass* pClass) { Registry().push_back(pClass); }
