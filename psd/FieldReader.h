// Big-endian fields of the layer section, read from a bounded source: a run
// of bytes in memory (CSpanReader) or a stretch of the file (CFileStretch).
// A read past the end fails, delivers zeros and leaves the reader failed for
// good, so that a parser may read a record whole and look once at the end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/types.h>

// The field readers, written once over Source::Bytes(void*, size_t).
template <typename Source> class CFieldReader {
public:
    std::uint8_t U8() { return static_cast<std::uint8_t>(Number(1)); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Number(2)); }
    std::int16_t I16() { return static_cast<std::int16_t>(Number(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Number(4)); }
    std::int32_t I32() { return static_cast<std::int32_t>(Number(4)); }
    std::uint64_t U64() { return Number(8); }
    double F64()
    {
        const std::uint64_t bits = Number(8);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // A length field: 8 bytes where the large document format widens it.
    std::uint64_t Length(bool bWide) { return bWide ? U64() : U32(); }
    // A four-character key, as the file spells it.
    void Key(char (&key)[4]) { static_cast<Source*>(this)->Bytes(key, 4); }

private:
    std::uint64_t Number(std::size_t nWidth)
    {
        std::uint8_t bytes[8] = {};
        if (!static_cast<Source*>(this)->Bytes(bytes, nWidth))
            return 0;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < nWidth; ++i)
            value = (value << 8) | bytes[i];
        return value;
    }
};

class CSpanReader : public CFieldReader<CSpanReader> {
public:
    CSpanReader(const std::uint8_t* pBytes, std::size_t nSize) : m_p(pBytes), m_pEnd(pBytes + nSize) {}

    bool Bytes(void* pOut, std::size_t nCount)
    {
        if (m_bFailed || Left() < nCount) {
            Fail();
            std::memset(pOut, 0, nCount);
            return false;
        }
        if (nCount > 0)
            std::memcpy(pOut, m_p, nCount);
        m_p += nCount;
        return true;
    }
    bool Skip(std::uint64_t nCount)
    {
        if (m_bFailed || Left() < nCount) {
            Fail();
            return false;
        }
        m_p += nCount;
        return true;
    }
    // The next nCount bytes as characters into text; false, with text left
    // as it was, when fewer are left.
    bool Chars(std::string& text, std::uint64_t nCount)
    {
        const std::uint8_t* pStart = m_p;
        if (!Skip(nCount))
            return false;
        text.assign(reinterpret_cast<const char*>(pStart), static_cast<std::size_t>(nCount));
        return true;
    }
    // A 4-byte count, then that many UTF-16 units into text, zeros and all;
    // false, with text left as it was, when fewer are left.
    bool Utf16(std::u16string& text)
    {
        const std::uint32_t nCount = U32();
        if (m_bFailed || nCount > Left() / 2) {
            Fail();
            return false;
        }
        text.clear();
        for (std::uint32_t i = 0; i < nCount; ++i)
            text.push_back(static_cast<char16_t>(U16()));
        return true;
    }
    // The next nCount bytes as a reader of their own, stepped over here; an
    // empty failed reader when fewer are left.
    CSpanReader Take(std::uint64_t nCount)
    {
        const std::uint8_t* pStart = m_p;
        if (!Skip(nCount)) {
            CSpanReader empty(m_pEnd, 0);
            empty.Fail();
            return empty;
        }
        return CSpanReader(pStart, static_cast<std::size_t>(nCount));
    }

    std::size_t Left() const { return static_cast<std::size_t>(m_pEnd - m_p); }
    const std::uint8_t* Here() const { return m_p; }
    bool Failed() const { return m_bFailed; }
    void Fail()
    {
        m_bFailed = true;
        m_p = m_pEnd;
    }

private:
    const std::uint8_t* m_p;
    const std::uint8_t* m_pEnd;
    bool m_bFailed = false;
};

// The bytes [start, end) of a file. It seeks to its own position before
// every read, so that several stretches of one stream may be read in turn.
class CFileStretch : public CFieldReader<CFileStretch> {
public:
    CFileStretch(FILE* stream, off_t nStart, off_t nEnd) : m_pStream(stream), m_nPosition(nStart), m_nEnd(nEnd) {}

    bool Bytes(void* pOut, std::size_t nCount)
    {
        if (m_bFailed || Left() < nCount || fseeko(m_pStream, m_nPosition, SEEK_SET) != 0 ||
            std::fread(pOut, 1, nCount, m_pStream) != nCount) {
            m_bFailed = true;
            std::memset(pOut, 0, nCount);
            return false;
        }
        m_nPosition += static_cast<off_t>(nCount);
        return true;
    }
    bool Skip(std::uint64_t nCount)
    {
        if (m_bFailed || Left() < nCount) {
            m_bFailed = true;
            return false;
        }
        m_nPosition += static_cast<off_t>(nCount);
        return true;
    }
    // The next nCount bytes as a stretch of their own, stepped over here.
    CFileStretch Take(std::uint64_t nCount)
    {
        const off_t nStart = m_nPosition;
        if (!Skip(nCount)) {
            CFileStretch empty(m_pStream, m_nEnd, m_nEnd);
            empty.m_bFailed = true;
            return empty;
        }
        return CFileStretch(m_pStream, nStart, m_nPosition);
    }

    std::uint64_t Left() const { return m_nEnd > m_nPosition ? static_cast<std::uint64_t>(m_nEnd - m_nPosition) : 0; }
    off_t Position() const { return m_nPosition; }
    off_t End() const { return m_nEnd; }
    FILE* Stream() const { return m_pStream; }
    bool Failed() const { return m_bFailed; }

private:
    FILE* m_pStream;
    off_t m_nPosition;
    off_t m_nEnd;
    bool m_bFailed = false;
};
