// Descriptors: the typed, keyed values that fill layers (and much else in
// the layer section) are stored as. The reader is bounded: it reads only
// inside the bytes it is given, nests at most kDeepestDescriptor levels and
// keeps at most kMostDescriptorItems values, and fails on anything else.
#pragma once

#include "psd/FieldReader.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int kDeepestDescriptor = 16;
constexpr std::size_t kMostDescriptorItems = 100000;

struct DescriptorItem;

struct DescriptorValue {
    enum class Type { kNone, kDouble, kUnitFloat, kInteger, kBool, kEnum, kText, kList, kObject, kOther };
    Type type = Type::kNone;
    double fNumber = 0;                // kDouble, kUnitFloat, kInteger
    std::string strUnit;               // kUnitFloat: "#Ang", "#Prc", "#Pxl", ...
    bool bValue = false;               // kBool
    std::string strEnum;               // kEnum: the value; kObject: the class id
    std::string strEnumType;           // kEnum
    std::u16string strText;            // kText
    std::vector<DescriptorValue> list; // kList
    std::vector<DescriptorItem> items; // kObject

    // The item of an object with the key, or null.
    const DescriptorValue* Find(const char* key) const;
    // The number of the item with the key, or fallback when there is none.
    double Number(const char* key, double fallback) const;
};

struct DescriptorItem {
    std::string strKey;
    DescriptorValue value;
};

// Reads a descriptor (name, class id, items) into an object value; false
// when the bytes do not hold a whole one.
bool ReadDescriptor(CSpanReader& reader, DescriptorValue& object);
