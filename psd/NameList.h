// An ordered list of short byte strings (the alpha channel names) in one
// block of memory: each name is kept as its length byte and its bytes, as
// the file stores it, so a list costs one byte a name beyond the names
// themselves. A file of a million empty names takes a megabyte, not the
// tens a list of separate strings would.
#pragma once

#include <concepts>
#include <cstddef>
#include <iterator>
#include <ranges>
#include <stdexcept>
#include <string>
#include <string_view>

class CNameList {
public:
    // The longest name a length byte can give.
    static constexpr std::size_t kMostBytes = 255;

    // Walks the names in order; each is a view into the list, valid until
    // the list changes.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator() = default;
        explicit const_iterator(const char* p) : m_p(p) {}

        std::string_view operator*() const { return {m_p + 1, static_cast<unsigned char>(*m_p)}; }
        const_iterator& operator++()
        {
            m_p += 1 + static_cast<unsigned char>(*m_p);
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator&) const = default;

    private:
        const char* m_p = nullptr;
    };
    using iterator = const_iterator;
    using value_type = std::string_view;
    using size_type = std::size_t;

    bool empty() const { return m_nCount == 0; }
    std::size_t size() const { return m_nCount; }
    void clear()
    {
        m_bytes.clear();
        m_nCount = 0;
    }

    // Appends a copy of the name; throws std::length_error for a name longer
    // than a length byte can say.
    void push_back(std::string_view name)
    {
        if (name.size() > kMostBytes)
            throw std::length_error("a name is at most 255 bytes");
        m_bytes.push_back(static_cast<char>(name.size()));
        m_bytes.append(name);
        ++m_nCount;
    }

    const_iterator begin() const { return const_iterator(m_bytes.data()); }
    const_iterator end() const { return const_iterator(m_bytes.data() + m_bytes.size()); }

    bool operator==(const CNameList&) const = default;

    // Equal to any sequence of strings with the same names in the same order.
    template <std::ranges::input_range Strings>
    requires(!std::same_as<Strings, CNameList> &&
             std::convertible_to<std::ranges::range_reference_t<const Strings&>, std::string_view>) bool
    operator==(const Strings& strings) const
    {
        auto name = begin();
        for (const auto& string : strings) {
            if (name == end() || *name != std::string_view(string))
                return false;
            ++name;
        }
        return name == end();
    }

private:
    std::string m_bytes; // each name as its length byte and its bytes
    std::size_t m_nCount = 0;
};
