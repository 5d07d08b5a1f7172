// CObject and its runtime-class records: the serializable base of the machine's devices.
#pragma once

#include "platform/types.h"

class CArchive;
class CObject;

struct CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;                   // 0xFFFF when not serializable
  CObject* (*m_pfnCreateObject)();  // nullptr when the class has no factory
  const CRuntimeClass* m_pBaseClass;

  CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
  bool IsDerivedFrom(const CRuntimeClass* pBase) const;
  // Registered classes with a factory, looked up by name; nullptr when unknown.
  static const CRuntimeClass* FromName(const char* name);
};

// Registers a class record for lookup by name at static initialisation.
struct CClassInit {
  explicit CClassInit(const CRuntimeClass* pClass);
};

class CObject {
 public:
  virtual ~CObject() = default;
  virtual const CRuntimeClass* GetRuntimeClass() const;
  virtual void Serialize(CArchive& ar);
  bool IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }

  static const CRuntimeClass classCObject;

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(cls) (&cls::class##cls)

#define DECLARE_DYNAMIC(cls)             \
 public:                                 \
  static const CRuntimeClass class##cls; \
  const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_SERIAL(cls) \
  DECLARE_DYNAMIC(cls)      \
  static CObject* CreateObject();

#define IMPLEMENT_RUNTIMECLASS_(cls, base, schema, factory)                                    \
  const CRuntimeClass cls::class##cls = {#cls, static_cast<int>(sizeof(cls)), schema, factory, \
                                         RUNTIME_CLASS(base)};                                 \
  const CRuntimeClass* cls::GetRuntimeClass() const { return RUNTIME_CLASS(cls); }

#define IMPLEMENT_DYNAMIC(cls, base) IMPLEMENT_RUNTIMECLASS_(cls, base, 0xFFFF, nullptr)

#define IMPLEMENT_SERIAL(cls, base, schema)                     \
  CObject* cls::CreateObject() { return new cls; }              \
  IMPLEMENT_RUNTIMECLASS_(cls, base, schema, cls::CreateObject) \
  static const CClassInit s_init_##cls(RUNTIME_CLASS(cls));
