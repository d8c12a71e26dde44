// The descriptor walk: every value type of the format is stepped over, the
// ones fill layers use are kept.
#include "psd/Descriptor.h"

#include <cstring>

namespace {

// A longer length is taken as corrupt and fails before any characters are read.
constexpr std::uint32_t kLongestKey = 1u << 16;

// Object reads keyed items, TypedValue reads each value's four-character type, and Value picks the
// reading for it, coming back to Object for nested ones. The item count runs across all nesting
// levels, so one walk serves one descriptor.
class CDescriptorWalk {
public:
    explicit CDescriptorWalk(CSpanReader& reader) : m_reader(reader) {}

    bool Object(DescriptorValue& object, int depth)
    {
        // The outermost object has depth 0. An object directly inside it has depth 1, but one
        // inside a list there has depth 2, as the list's elements already add one.
        if (depth > kDeepestDescriptor)
            return false;
        object.type = DescriptorValue::Type::kObject;
        std::u16string name;
        // The object's name is read only to get past it; its class key is kept in strEnum.
        if (!UnicodeText(name) || !Key(object.strEnum))
            return false;
        const std::uint32_t count = m_reader.U32();
        // The count comes from the file, so the loop also ends once the reader has failed, and
        // nothing is reserved for it beforehand.
        for (std::uint32_t i = 0; i < count && !m_reader.Failed(); ++i) {
            DescriptorItem item;
            if (!Key(item.strKey) || !TypedValue(item.value, depth))
                return false;
            object.items.push_back(std::move(item));
        }
        return !m_reader.Failed();
    }

private:
    // A key: its length, or 0 for a four-character one.
    bool Key(std::string& key)
    {
        // A length of 0 is followed by four characters, a length of 9 by nine.
        std::uint32_t length = m_reader.U32();
        if (length == 0)
            length = 4;
        if (length > kLongestKey)
            return Fail();
        return m_reader.Chars(key, length);
    }
    bool UnicodeText(std::u16string& text)
    {
        if (!m_reader.Utf16(text))
            return false;
        // Texts end in a 0 that is no part of them.
        if (!text.empty() && text.back() == u'\0')
            text.pop_back();
        return true;
    }
    bool SkipSized() { return m_reader.Skip(m_reader.U32()); }
    bool Fail()
    {
        m_reader.Fail();
        return false;
    }
    // Counts before comparing, so exactly kMostDescriptorItems values pass and the next one fails
    // the walk.
    bool Counted() { return ++m_nItems <= kMostDescriptorItems || Fail(); }

    bool TypedValue(DescriptorValue& value, int depth)
    {
        char type[4];
        m_reader.Key(type);
        // The failure check comes first, so type is used only when its four bytes were really
        // read.
        return !m_reader.Failed() && Counted() && Value(std::string(type, 4), value, depth);
    }

    bool Value(const std::string& type, DescriptorValue& value, int depth)
    {
        using Type = DescriptorValue::Type;
        if (type == "Objc" || type == "GlbO")
            return Object(value, depth + 1);
        if (type == "VlLs") {
            value.type = Type::kList;
            const std::uint32_t count = m_reader.U32();
            for (std::uint32_t i = 0; i < count && !m_reader.Failed(); ++i) {
                DescriptorValue element;
                if (!TypedValue(element, depth + 1))
                    return false;
                value.list.push_back(std::move(element));
            }
            return !m_reader.Failed();
        }
        if (type == "doub") {
            value.type = Type::kDouble;
            value.fNumber = m_reader.F64();
        } else if (type == "UntF") {
            value.type = Type::kUnitFloat;
            char unit[4];
            m_reader.Key(unit);
            value.strUnit.assign(unit, 4);
            value.fNumber = m_reader.F64();
        } else if (type == "long") {
            value.type = Type::kInteger;
            // All number types share fNumber; a double holds every 32-bit integer exactly.
            value.fNumber = m_reader.I32();
        } else if (type == "comp") {
            value.type = Type::kInteger;
            // The cast to signed makes a value with all bits set read as -1. Beyond 2^53 a double
            // rounds: 2^53 + 1 becomes 2^53.
            value.fNumber = static_cast<double>(static_cast<std::int64_t>(m_reader.U64()));
        } else if (type == "bool") {
            value.type = Type::kBool;
            value.bValue = m_reader.U8() != 0;
        } else if (type == "enum") {
            value.type = Type::kEnum;
            return Key(value.strEnumType) && Key(value.strEnum);
        } else if (type == "TEXT") {
            value.type = Type::kText;
            return UnicodeText(value.strText);
        } else if (type == "type" || type == "GlbC") {
            value.type = Type::kOther;
            std::u16string name;
            std::string classId;
            return UnicodeText(name) && Key(classId);
        } else if (type == "alis" || type == "tdta" || type == "Pth ") {
            value.type = Type::kOther;
            return SkipSized();
        } else if (type == "UnFl") {
            value.type = Type::kOther;
            m_reader.Skip(4);
            const std::uint32_t count = m_reader.U32();
            // Dividing the bytes left avoids trusting the count: with 20 bytes left, 20 / 8 allows
            // 2 numbers, and a count of 3 fails. The product is taken in 64 bits so that it cannot
            // wrap.
            return count <= m_reader.Left() / 8 ? m_reader.Skip(std::uint64_t{count} * 8) : Fail();
        } else if (type == "obj ") {
            value.type = Type::kOther;
            return Reference();
        } else if (type == "ObAr") {
            value.type = Type::kOther;
            return ObjectArray(depth);
        } else {
            // An unknown type gives no length to step over, so the next value cannot be found and
            // the whole walk fails.
            return Fail();
        }
        return !m_reader.Failed();
    }

    // A reference: items of the forms the format lists, each stepped over.
    bool Reference()
    {
        const std::uint32_t count = m_reader.U32();
        std::u16string name;
        std::string key;
        // The results of the reads below are dropped; the Failed() check here and after the loop
        // is what ends a broken reference.
        for (std::uint32_t i = 0; i < count && !m_reader.Failed(); ++i) {
            char form[4];
            m_reader.Key(form);
            const std::string kind(form, 4);
            if (kind == "prop") {
                (void)(UnicodeText(name) && Key(key) && Key(key));
            } else if (kind == "Clss") {
                (void)(UnicodeText(name) && Key(key));
            } else if (kind == "Enmr") {
                (void)(UnicodeText(name) && Key(key) && Key(key) && Key(key));
            } else if (kind == "rele") {
                (void)(UnicodeText(name) && Key(key) && m_reader.Skip(4));
            } else if (kind == "Idnt" || kind == "indx") {
                m_reader.Skip(4);
            } else if (kind == "name") {
                (void)(UnicodeText(name) && Key(key) && UnicodeText(name));
            } else {
                return Fail();
            }
        }
        return !m_reader.Failed();
    }

    // An object array: a count, a name and class, then keyed lists of unit
    // floats.
    bool ObjectArray(int depth)
    {
        if (depth > kDeepestDescriptor)
            return Fail();
        // These four bytes steer nothing; the loop runs by the count read behind the class key.
        m_reader.Skip(4);
        std::u16string name;
        std::string key;
        if (!UnicodeText(name) || !Key(key))
            return false;
        const std::uint32_t count = m_reader.U32();
        for (std::uint32_t i = 0; i < count && !m_reader.Failed(); ++i) {
            // Each element is read and dropped, yet still counts towards the item limit.
            DescriptorValue element;
            if (!Key(key) || !TypedValue(element, depth + 1))
                return false;
        }
        return !m_reader.Failed();
    }

    CSpanReader& m_reader;
    std::size_t m_nItems = 0;
};

} // namespace

// Searches only the direct items, and the first of duplicate keys wins. The pointer leads into
// items, so it must not be used after they change.
const DescriptorValue* DescriptorValue::Find(const char* key) const
{
    for (const DescriptorItem& item : items) {
        if (item.strKey == key)
            return &item.value;
    }
    return nullptr;
}

double DescriptorValue::Number(const char* key, double fallback) const
{
    const DescriptorValue* value = Find(key);
    if (value == nullptr)
        return fallback;
    // A value of another type gives the fallback just as a missing key does. The unit is not
    // looked at, so callers that care must check strUnit themselves.
    switch (value->type) {
    case Type::kDouble:
    case Type::kUnitFloat:
    case Type::kInteger: return value->fNumber;
    default: return fallback;
    }
}

bool ReadDescriptor(CSpanReader& reader, DescriptorValue& object)
{
    // Clears what a reused object held before. After a false result it may still hold the items
    // read up to the failure.
    object = DescriptorValue{};
    return CDescriptorWalk(reader).Object(object, 0);
}
