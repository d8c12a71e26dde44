// Static message maps: a class's table of the messages it handles, chained
// to its base class's table, and the root of every class that receives
// messages.
#pragma once

#include "platform/window/winuser.h"

class CCmdTarget;

// One message map entry: the message, for WM_COMMAND the notification code
// and the range of control ids, and the thunk that calls the handler.
using AFX_THUNK = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;
    UINT nID;
    UINT nLastID;
    AFX_THUNK pfnThunk;
};
// A class's map and the way to its base class's map.
struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

namespace afx {

template <class> struct MemberOf;
template <class C, class R, class... A> struct MemberOf<R (C::*)(A...)> {
    using type = C;
};
template <auto F> using ClassOf = typename MemberOf<decltype(F)>::type;

// The thunks turn a message's parameters into a handler's arguments.
template <auto F> LRESULT VoidThunk(CCmdTarget* target, WPARAM, LPARAM)
{
    (static_cast<ClassOf<F>*>(target)->*F)();
    return 0;
}
template <auto F> LRESULT SizeThunk(CCmdTarget* target, WPARAM wParam, LPARAM lParam)
{
    (static_cast<ClassOf<F>*>(target)->*F)(static_cast<UINT>(wParam), LOWORD(static_cast<UINT_PTR>(lParam)),
                                           HIWORD(static_cast<UINT_PTR>(lParam)));
    return 0;
}
template <auto F> LRESULT MessageThunk(CCmdTarget* target, WPARAM wParam, LPARAM lParam)
{
    return (static_cast<ClassOf<F>*>(target)->*F)(wParam, lParam);
}

} // namespace afx

#define DECLARE_MESSAGE_MAP()                                                                                          \
protected:                                                                                                             \
    static const AFX_MSGMAP* GetThisMessageMap();                                                                      \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                         \
    const AFX_MSGMAP* theClass::GetMessageMap() const                                                                  \
    {                                                                                                                  \
        return GetThisMessageMap();                                                                                    \
    }                                                                                                                  \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                                    \
    {                                                                                                                  \
        using ThisClass [[maybe_unused]] = theClass;                                                                   \
        using TheBaseClass = baseClass;                                                                                \
        static const AFX_MSGMAP_ENTRY messageEntries[] = {

// clang-format off
#define END_MESSAGE_MAP()                                                                                              \
            {0, 0, 0, 0, nullptr}};                                                                                    \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &messageEntries[0]};                   \
        return &messageMap;                                                                                            \
    }
// clang-format on

#define ON_WM_SIZE() {WM_SIZE, 0, 0, 0, &afx::SizeThunk<&ThisClass::OnSize>},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, &afx::VoidThunk<&ThisClass::OnPaint>},
#define ON_COMMAND(id, memberFxn)                                                                                      \
    {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id), &afx::VoidThunk<memberFxn>},
#define ON_BN_CLICKED(id, memberFxn)                                                                                   \
    {WM_COMMAND, BN_CLICKED, static_cast<UINT>(id), static_cast<UINT>(id), &afx::VoidThunk<memberFxn>},
#define ON_MESSAGE(message, memberFxn) {message, 0, 0, 0, &afx::MessageThunk<memberFxn>},

// The root of every class that receives messages.
class CCmdTarget {
public:
    CCmdTarget() = default;
    virtual ~CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};
