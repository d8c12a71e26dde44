/*
 * Finds the picture a step away from a given path by reading that path's folder anew at each call.
 * The folder's names are filtered by their ending, sorted by one comparison that takes digit runs
 * as numbers, and given the folder's prefix. The step then finds its place by binary search, which
 * holds only because the search compares bare names in the same order as the sort.
 */
#include "app/PictureFolder.h"

#include "platform/core/findfile.h"

#include <algorithm>

namespace {

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Folds A to Z alone; other letters compare by their code units, case included.
char16_t Folded(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

} // namespace

int CompareNaturally(const CString& left, const CString& right)
{
    const std::u16string& a = left.Text();
    const std::u16string& b = right.Text();
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            // By value: leading zeros aside, the longer run is larger, and
            // runs of one length compare digit by digit; no run overflows.
            std::size_t ai = i, bj = j;
            while (ai < a.size() && a[ai] == u'0')
                ++ai;
            while (bj < b.size() && b[bj] == u'0')
                ++bj;
            std::size_t aEnd = ai, bEnd = bj;
            while (aEnd < a.size() && IsDigit(a[aEnd]))
                ++aEnd;
            while (bEnd < b.size() && IsDigit(b[bEnd]))
                ++bEnd;
            if (aEnd - ai != bEnd - bj)
                return aEnd - ai < bEnd - bj ? -1 : 1;
            for (; ai < aEnd; ++ai, ++bj)
                if (a[ai] != b[bj])
                    return a[ai] < b[bj] ? -1 : 1;
            i = aEnd;
            j = bEnd;
            continue;
        }
        if (Folded(a[i]) != Folded(b[j]))
            return Folded(a[i]) < Folded(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // Names equal so far can still differ in case or leading zeros: a02 and a2 tie by value, and
    // the plain order puts a02 first, so only identical names return 0.
    return a == b ? 0 : a < b ? -1 : 1;
}

bool IsPictureName(const CString& name)
{
    const std::u16string& text = name.Text();
    // Five characters at least: .psd alone is an ending without a name.
    if (text.size() < 5)
        return false;
    std::u16string end = text.substr(text.size() - 4);
    std::transform(end.begin(), end.end(), end.begin(), Folded);
    return end == u".psd" || end == u".psb";
}

CString FolderOf(const CString& path)
{
    const std::size_t slash = path.Text().find_last_of(u'/');
    if (slash == std::u16string::npos)
        return CString();
    return CString(path.Text().substr(0, slash == 0 ? 1 : slash));
}

CString NameOf(const CString& path)
{
    const std::size_t slash = path.Text().find_last_of(u'/');
    return slash == std::u16string::npos ? path : CString(path.Text().substr(slash + 1));
}

std::vector<CString> PicturesIn(const CString& folder)
{
    const CString base = folder.IsEmpty() ? CString(u".") : folder;
    const CString prefix = base.Text() == u"/" ? base : base + CString(u"/");
    std::vector<CString> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(prefix + CString(u"*"), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        const CString name(data.cFileName);
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && IsPictureName(name))
            names.push_back(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    std::sort(names.begin(), names.end(),
              [](const CString& a, const CString& b) { return CompareNaturally(a, b) < 0; });
    // Names stay bare when no folder was given, so the results have the same form as the path the
    // caller holds and can be compared with it.
    for (CString& name : names)
        name = folder.IsEmpty() ? name : prefix + name;
    return names;
}

CString StepPicture(const CString& path, PictureStep step)
{
    const std::vector<CString> pictures = PicturesIn(FolderOf(path));
    if (pictures.empty())
        return CString();
    switch (step) {
    case PictureStep::First: return pictures.front();
    case PictureStep::Last: return pictures.back();
    default: break;
    }
    const CString name = NameOf(path);
    const auto before = [](const CString& a, const CString& b) { return CompareNaturally(NameOf(a), NameOf(b)) < 0; };
    const CString key = FolderOf(path).IsEmpty() ? name : path;
    if (step == PictureStep::Next) {
        // The first name after the key: among a1, a2 and a10, a step on from a2 gives a10, and so
        // does one from a deleted a3.
        const auto next = std::upper_bound(pictures.begin(), pictures.end(), key, before);
        return next == pictures.end() ? CString() : *next;
    }
    // The first name not before the key: a2 finds itself and steps back to a1, a deleted a3 finds
    // a10 and steps back to a2.
    const auto at = std::lower_bound(pictures.begin(), pictures.end(), key, before);
    return at == pictures.begin() ? CString() : *(at - 1);
}
