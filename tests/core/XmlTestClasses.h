#pragma once

#include "core/FieldTable.h"
#include "core/Object.h"

#include <cstdint>
#include <string>
#include <vector>

// Small classes registered with the class factory, for the XML object format's tests.
namespace QNTest {

// Objects of the classes below that exist now: each constructor counts one up, each destructor one down.
inline int g_liveTestObjects = 0;

class CTestItem : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x7E570001;
    CTestItem() { ++g_liveTestObjects; }
    ~CTestItem() override;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    int32_t value = 0;
    char* name = nullptr;  // heap text
};

// A class registered without a field table.
class CTestOpaque : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x7E570003;
    uint32_t GetClassIdentifier() const override { return ClassId; }
};

struct CTestPoint {
    int32_t x = 0;
    float y = 0;
    static const QN::CFieldInfo* GetFieldTable();
};

// An element of a container that points to an item.
struct CTestLink {
    QN::IObject* target = nullptr;
    int32_t weight = 0;
    static const QN::CFieldInfo* GetFieldTable();
};

// Owns every item its pointers reach (once, also when they share one).
class CTestRoot : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x7E570002;
    CTestRoot() { ++g_liveTestObjects; }
    ~CTestRoot() override;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    int32_t count = 0;
    std::string title;
    char* note = nullptr;  // written with markup escaped
    CTestPoint point;
    std::vector<uint32_t> numbers;
    std::vector<CTestPoint> points;
    QN::IObject* first = nullptr;
    QN::IObject* second = nullptr;
    std::vector<QN::IObject*> items;
    std::vector<CTestLink> links;
    CTestRoot* child = nullptr;
};

}  // namespace QNTest
