// The accessible object that a named control hands to screen readers where
// the platform's annotation service does not take its name (Wine's is a
// stub; window/control_annotations.h): the standard object that
// CreateStdAccessibleObject makes for the control (role, state, value,
// location, navigation, all as the platform gives them) wrapped, answering
// its name itself. The object is ours in every interface it hands out (its
// IUnknown, IAccessible, IDispatch and IOleWindow), and IDispatch reaches
// the same answers as IAccessible. When the window goes, every object still
// held is disconnected: a screen reader then gets the platform's
// "disconnected" error, never a stale answer, and COM on the window's
// thread is undone, so that no call waits on that thread while it waits for
// the game. The same subclass gives the output pane its keys: Tab and Esc
// for the window, Ctrl+A.
#define CINTERFACE
#include "window/accessible_controls.h"
#include "window/control_annotations.h"
#include "core/launcher_state.h"
#include "core/log.h"
#include "lang/ui_text.h"
#include <commctrl.h>
#include <oleacc.h>
#include <stdlib.h>

// The identifiers as Windows defines them: the toolchain's import library
// would give the thunk of IID_IAccessible, not the GUID.
static const IID unknown_interface = {0x00000000, 0x0000, 0x0000, {0xc0, 0, 0, 0, 0, 0, 0, 0x46}};
static const IID dispatch_interface = {0x00020400, 0x0000, 0x0000, {0xc0, 0, 0, 0, 0, 0, 0, 0x46}};
static const IID ole_window_interface = {0x00000114, 0x0000, 0x0000, {0xc0, 0, 0, 0, 0, 0, 0, 0x46}};
static const IID accessible_interface = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
static const IID null_interface = {};

// An object whose window has gone answers as the platform's proxies do
// once their server has let go of them.
static const HRESULT disconnected = RPC_E_DISCONNECTED;

struct named_accessible {
    IAccessible face;          // first: the object's identity (its IUnknown) and its IAccessible
    IOleWindow window_face;    // the window behind it, as WindowFromAccessibleObject asks
    LONG refs;
    IAccessible* inner;        // the standard object, owned; null once disconnected
    HWND control;
    const wchar_t* name;       // a static text
    named_accessible* prev;    // the objects still held, while listed
    named_accessible* next;
    int listed;
};

// The objects handed out and not yet freed, so that the window's end can
// disconnect each. A client's release may come on another thread.
static SRWLOCK live_lock = SRWLOCK_INIT;
static named_accessible* live_first;
// Objects are handed out from the controls' creation to the window's end.
static int objects_open;
// Whether make_controls_accessible loaded COM on the thread (undone with
// release_accessible_objects).
static int com_loaded;

static void unlink_locked(named_accessible* object)
{
    if (!object->listed)
        return;
    if (object->prev)
        object->prev->next = object->next;
    else
        live_first = object->next;
    if (object->next)
        object->next->prev = object->prev;
    object->prev = object->next = nullptr;
    object->listed = 0;
}

static named_accessible* self_of(IAccessible* face)
{
    return (named_accessible*)face;
}

static named_accessible* self_of_window(IOleWindow* face)
{
    return CONTAINING_RECORD(face, named_accessible, window_face);
}

static HRESULT STDMETHODCALLTYPE query_interface(IAccessible* face, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    named_accessible* self = self_of(face);
    if (IsEqualIID(iid, accessible_interface) || IsEqualIID(iid, dispatch_interface) ||
        IsEqualIID(iid, unknown_interface))
        *out = &self->face;
    else if (IsEqualIID(iid, ole_window_interface))
        *out = &self->window_face;
    else {
        // Nothing is lent from the inner object: its IUnknown is not ours,
        // and its IMarshal, say, would hand out the unnamed object.
        *out = nullptr;
        return E_NOINTERFACE;
    }
    InterlockedIncrement(&self->refs);
    return S_OK;
}

static ULONG STDMETHODCALLTYPE add_ref(IAccessible* face)
{
    return (ULONG)InterlockedIncrement(&self_of(face)->refs);
}

static ULONG STDMETHODCALLTYPE release(IAccessible* face)
{
    named_accessible* self = self_of(face);
    LONG refs = InterlockedDecrement(&self->refs);
    if (refs == 0) {
        AcquireSRWLockExclusive(&live_lock);
        unlink_locked(self);
        ReleaseSRWLockExclusive(&live_lock);
        if (self->inner)
            self->inner->lpVtbl->Release(self->inner);
        free(self);
    }
    return (ULONG)refs;
}

static HRESULT STDMETHODCALLTYPE get_acc_name(IAccessible* face, VARIANT child, BSTR* name)
{
    named_accessible* self = self_of(face);
    if (!self->inner)
        return disconnected;
    if (child.vt != VT_I4 || child.lVal != CHILDID_SELF)
        return self->inner->lpVtbl->get_accName(self->inner, child, name);
    *name = SysAllocString(self->name);
    return *name ? S_OK : E_OUTOFMEMORY;
}

// The bar's value is its percentage, as Windows' own object gives it (Wine's
// gives none).
static HRESULT STDMETHODCALLTYPE get_acc_value(IAccessible* face, VARIANT child, BSTR* value)
{
    named_accessible* self = self_of(face);
    if (!self->inner)
        return disconnected;
    if (self->control != launcher_state.progress_bar || child.vt != VT_I4 || child.lVal != CHILDID_SELF)
        return self->inner->lpVtbl->get_accValue(self->inner, child, value);
    wchar_t percent[8];   // the bar's range is 0 to 100, and it keeps its position within
    format_text(percent, 8, L"%d%%", (int)SendMessageW(self->control, PBM_GETPOS, 0, 0));
    *value = SysAllocString(percent);
    return *value ? S_OK : E_OUTOFMEMORY;
}

// Every other method of IAccessible is the inner object's.
#define LV_FORWARD(method, params, args)                                        \
    static HRESULT STDMETHODCALLTYPE fwd_##method params                        \
    {                                                                           \
        IAccessible* inner = self_of(face)->inner;                              \
        return inner ? inner->lpVtbl->method args : disconnected;               \
    }
LV_FORWARD(GetTypeInfoCount, (IAccessible* face, UINT* count), (inner, count))
LV_FORWARD(GetTypeInfo, (IAccessible* face, UINT index, LCID lcid, ITypeInfo** info), (inner, index, lcid, info))
LV_FORWARD(get_accParent, (IAccessible* face, IDispatch** parent), (inner, parent))
LV_FORWARD(get_accChildCount, (IAccessible* face, LONG* count), (inner, count))
LV_FORWARD(get_accChild, (IAccessible* face, VARIANT child, IDispatch** out), (inner, child, out))
LV_FORWARD(get_accDescription, (IAccessible* face, VARIANT child, BSTR* text), (inner, child, text))
LV_FORWARD(get_accRole, (IAccessible* face, VARIANT child, VARIANT* role), (inner, child, role))
LV_FORWARD(get_accState, (IAccessible* face, VARIANT child, VARIANT* state), (inner, child, state))
LV_FORWARD(get_accHelp, (IAccessible* face, VARIANT child, BSTR* help), (inner, child, help))
LV_FORWARD(get_accHelpTopic, (IAccessible* face, BSTR* file, VARIANT child, LONG* topic), (inner, file, child, topic))
LV_FORWARD(get_accKeyboardShortcut, (IAccessible* face, VARIANT child, BSTR* keys), (inner, child, keys))
LV_FORWARD(get_accFocus, (IAccessible* face, VARIANT* focus), (inner, focus))
LV_FORWARD(get_accSelection, (IAccessible* face, VARIANT* selection), (inner, selection))
LV_FORWARD(get_accDefaultAction, (IAccessible* face, VARIANT child, BSTR* action), (inner, child, action))
LV_FORWARD(accSelect, (IAccessible* face, LONG flags, VARIANT child), (inner, flags, child))
LV_FORWARD(accLocation, (IAccessible* face, LONG* x, LONG* y, LONG* width, LONG* height, VARIANT child),
           (inner, x, y, width, height, child))
LV_FORWARD(accNavigate, (IAccessible* face, LONG direction, VARIANT start, VARIANT* end), (inner, direction, start, end))
LV_FORWARD(accHitTest, (IAccessible* face, LONG x, LONG y, VARIANT* child), (inner, x, y, child))
LV_FORWARD(accDoDefaultAction, (IAccessible* face, VARIANT child), (inner, child))
LV_FORWARD(put_accName, (IAccessible* face, VARIANT child, BSTR name), (inner, child, name))
LV_FORWARD(put_accValue, (IAccessible* face, VARIANT child, BSTR value), (inner, child, value))
#undef LV_FORWARD

// IDispatch: the members of IAccessible by their dispatch ids, each answered
// through our own methods (the inner object's Invoke would answer with its
// name). accLocation and accHelpTopic, which give back through [out]
// arguments, and the two setters are left to IAccessible itself.
static const struct {
    DISPID id;
    const wchar_t* name;
} dispatch_members[] = {
    {DISPID_ACC_PARENT, L"accParent"},
    {DISPID_ACC_CHILDCOUNT, L"accChildCount"},
    {DISPID_ACC_CHILD, L"accChild"},
    {DISPID_ACC_NAME, L"accName"},
    {DISPID_ACC_VALUE, L"accValue"},
    {DISPID_ACC_DESCRIPTION, L"accDescription"},
    {DISPID_ACC_ROLE, L"accRole"},
    {DISPID_ACC_STATE, L"accState"},
    {DISPID_ACC_HELP, L"accHelp"},
    {DISPID_ACC_HELPTOPIC, L"accHelpTopic"},
    {DISPID_ACC_KEYBOARDSHORTCUT, L"accKeyboardShortcut"},
    {DISPID_ACC_FOCUS, L"accFocus"},
    {DISPID_ACC_SELECTION, L"accSelection"},
    {DISPID_ACC_DEFAULTACTION, L"accDefaultAction"},
    {DISPID_ACC_SELECT, L"accSelect"},
    {DISPID_ACC_LOCATION, L"accLocation"},
    {DISPID_ACC_NAVIGATE, L"accNavigate"},
    {DISPID_ACC_HITTEST, L"accHitTest"},
    {DISPID_ACC_DODEFAULTACTION, L"accDoDefaultAction"},
};

static HRESULT STDMETHODCALLTYPE get_ids_of_names(IAccessible* face, REFIID iid, LPOLESTR* names, UINT count,
                                                  LCID, DISPID* ids)
{
    if (!self_of(face)->inner)
        return disconnected;
    if (!IsEqualIID(iid, null_interface))
        return DISP_E_UNKNOWNINTERFACE;
    HRESULT result = S_OK;
    for (UINT i = 0; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;   // the members take no named arguments
        for (const auto& member : dispatch_members)
            if (i == 0 && lstrcmpiW(names[0], member.name) == 0)
                ids[0] = member.id;
        if (ids[i] == DISPID_UNKNOWN)
            result = DISP_E_UNKNOWNNAME;
    }
    return result;
}

// Argument number (in the member's own order) of a call with its arguments
// in params, as a whole number; an optional argument left out is missing.
enum argument_read { argument_ok, argument_missing, argument_mismatch };

static argument_read long_argument(const DISPPARAMS* params, UINT number, LONG* out)
{
    if (number >= params->cArgs)
        return argument_missing;
    const VARIANT* arg = &params->rgvarg[params->cArgs - 1 - number];   // the last argument comes first
    if (arg->vt == (VT_VARIANT | VT_BYREF))
        arg = arg->pvarVal;
    switch (arg->vt) {
    case VT_I4: *out = arg->lVal; return argument_ok;
    case VT_INT: *out = arg->intVal; return argument_ok;
    case VT_I2: *out = arg->iVal; return argument_ok;
    case VT_ERROR: return arg->scode == DISP_E_PARAMNOTFOUND ? argument_missing : argument_mismatch;
    default: return argument_mismatch;
    }
}

// A child id argument; left out, it is the object itself.
static argument_read child_argument(const DISPPARAMS* params, UINT number, VARIANT* child)
{
    child->vt = VT_I4;
    child->lVal = CHILDID_SELF;
    argument_read read = long_argument(params, number, &child->lVal);
    return read == argument_missing ? argument_ok : read;
}

static HRESULT call_member(IAccessible* face, DISPID id, WORD flags, const DISPPARAMS* params, VARIANT* out,
                           UINT* bad_argument)
{
    const IAccessibleVtbl* m = face->lpVtbl;
    VARIANT child;
    LONG first = 0, second = 0;
    int get = (flags & DISPATCH_PROPERTYGET) != 0, call = (flags & DISPATCH_METHOD) != 0;
    // Every member that takes a child id takes it as its last argument.
    UINT child_at = id == DISPID_ACC_SELECT || id == DISPID_ACC_NAVIGATE ? 1 : 0;
    if (id != DISPID_ACC_HITTEST && child_argument(params, child_at, &child) != argument_ok) {
        *bad_argument = child_at;
        return DISP_E_TYPEMISMATCH;
    }
    switch (id) {
    case DISPID_ACC_PARENT:
        if (!get) break;
        out->vt = VT_DISPATCH;
        return m->get_accParent(face, &out->pdispVal);
    case DISPID_ACC_CHILDCOUNT:
        if (!get) break;
        out->vt = VT_I4;
        return m->get_accChildCount(face, &out->lVal);
    case DISPID_ACC_CHILD:
        if (!get) break;
        out->vt = VT_DISPATCH;
        return m->get_accChild(face, child, &out->pdispVal);
#define LV_TEXT_MEMBER(dispid, method)       \
    case dispid:                             \
        if (!get) break;                     \
        out->vt = VT_BSTR;                   \
        return m->method(face, child, &out->bstrVal);
    LV_TEXT_MEMBER(DISPID_ACC_NAME, get_accName)
    LV_TEXT_MEMBER(DISPID_ACC_VALUE, get_accValue)
    LV_TEXT_MEMBER(DISPID_ACC_DESCRIPTION, get_accDescription)
    LV_TEXT_MEMBER(DISPID_ACC_HELP, get_accHelp)
    LV_TEXT_MEMBER(DISPID_ACC_KEYBOARDSHORTCUT, get_accKeyboardShortcut)
    LV_TEXT_MEMBER(DISPID_ACC_DEFAULTACTION, get_accDefaultAction)
#undef LV_TEXT_MEMBER
    case DISPID_ACC_ROLE: return get ? m->get_accRole(face, child, out) : DISP_E_MEMBERNOTFOUND;
    case DISPID_ACC_STATE: return get ? m->get_accState(face, child, out) : DISP_E_MEMBERNOTFOUND;
    case DISPID_ACC_FOCUS: return get ? m->get_accFocus(face, out) : DISP_E_MEMBERNOTFOUND;
    case DISPID_ACC_SELECTION: return get ? m->get_accSelection(face, out) : DISP_E_MEMBERNOTFOUND;
    case DISPID_ACC_DODEFAULTACTION: return call ? m->accDoDefaultAction(face, child) : DISP_E_MEMBERNOTFOUND;
    case DISPID_ACC_SELECT:
        if (!call) break;
        if (long_argument(params, 0, &first) != argument_ok) {
            *bad_argument = 0;
            return DISP_E_TYPEMISMATCH;
        }
        return m->accSelect(face, first, child);
    case DISPID_ACC_NAVIGATE:
        if (!call) break;
        if (long_argument(params, 0, &first) != argument_ok) {
            *bad_argument = 0;
            return DISP_E_TYPEMISMATCH;
        }
        return m->accNavigate(face, first, child, out);
    case DISPID_ACC_HITTEST:
        if (!call) break;
        for (UINT i = 0; i < 2; ++i) {
            if (long_argument(params, i, i == 0 ? &first : &second) != argument_ok) {
                *bad_argument = i;
                return DISP_E_TYPEMISMATCH;
            }
        }
        return m->accHitTest(face, first, second, out);
    default: break;
    }
    return DISP_E_MEMBERNOTFOUND;
}

static HRESULT STDMETHODCALLTYPE invoke(IAccessible* face, DISPID id, REFIID iid, LCID, WORD flags,
                                        DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT* arg_error)
{
    if (!self_of(face)->inner)
        return disconnected;
    if (!IsEqualIID(iid, null_interface))
        return DISP_E_UNKNOWNINTERFACE;
    static DISPPARAMS no_params;
    if (!params)
        params = &no_params;
    if (params->cNamedArgs)
        return DISP_E_NONAMEDARGS;
    if (params->cArgs > 2)
        return DISP_E_BADPARAMCOUNT;
    VARIANT out;
    VariantInit(&out);
    UINT bad_argument = 0;
    HRESULT answer = call_member(face, id, flags, params, &out, &bad_argument);
    if (answer == DISP_E_TYPEMISMATCH && arg_error)
        *arg_error = params->cArgs - 1 - bad_argument;
    if (FAILED(answer)) {
        VariantInit(&out);   // what a failed call left in it is not ours to free
        return answer;
    }
    if (result)
        *result = out;
    else
        VariantClear(&out);
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE window_query_interface(IOleWindow* face, REFIID iid, void** out)
{
    return query_interface(&self_of_window(face)->face, iid, out);
}

static ULONG STDMETHODCALLTYPE window_add_ref(IOleWindow* face)
{
    return add_ref(&self_of_window(face)->face);
}

static ULONG STDMETHODCALLTYPE window_release(IOleWindow* face)
{
    return release(&self_of_window(face)->face);
}

static HRESULT STDMETHODCALLTYPE get_window(IOleWindow* face, HWND* window)
{
    named_accessible* self = self_of_window(face);
    if (!self->inner)
        return disconnected;
    *window = self->control;
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE context_sensitive_help(IOleWindow*, BOOL)
{
    return E_NOTIMPL;
}

static const IAccessibleVtbl named_accessible_methods = {
    query_interface, add_ref, release,
    fwd_GetTypeInfoCount, fwd_GetTypeInfo, get_ids_of_names, invoke,
    fwd_get_accParent, fwd_get_accChildCount, fwd_get_accChild, get_acc_name, get_acc_value,
    fwd_get_accDescription, fwd_get_accRole, fwd_get_accState, fwd_get_accHelp, fwd_get_accHelpTopic,
    fwd_get_accKeyboardShortcut, fwd_get_accFocus, fwd_get_accSelection, fwd_get_accDefaultAction,
    fwd_accSelect, fwd_accLocation, fwd_accNavigate, fwd_accHitTest, fwd_accDoDefaultAction,
    fwd_put_accName, fwd_put_accValue,
};

static const IOleWindowVtbl named_window_methods = {
    window_query_interface, window_add_ref, window_release, get_window, context_sensitive_help,
};

// The answer to WM_GETOBJECT for the control's client object, or 0 (the
// control's own answer then stands) when the object cannot be made.
static LRESULT named_object(HWND control, const wchar_t* name, WPARAM wparam)
{
    if (!objects_open)
        return 0;
    IAccessible* inner = nullptr;
    if (FAILED(CreateStdAccessibleObject(control, OBJID_CLIENT, accessible_interface, (void**)&inner)))
        return 0;
    named_accessible* object = (named_accessible*)calloc(1, sizeof *object);
    if (!object) {
        inner->lpVtbl->Release(inner);
        return 0;
    }
    object->face.lpVtbl = (IAccessibleVtbl*)&named_accessible_methods;
    object->window_face.lpVtbl = (IOleWindowVtbl*)&named_window_methods;
    object->refs = 1;
    object->inner = inner;
    object->control = control;
    object->name = name;
    AcquireSRWLockExclusive(&live_lock);
    object->next = live_first;
    if (live_first)
        live_first->prev = object;
    live_first = object;
    object->listed = 1;
    ReleaseSRWLockExclusive(&live_lock);
    // The result holds its own reference; ours goes.
    LRESULT result = LresultFromObject(accessible_interface, wparam, (IUnknown*)&object->face);
    release(&object->face);
    return result > 0 ? result : 0;
}

// A reference to an object that is not already on its way out.
static int hold_unless_dying(named_accessible* object)
{
    for (LONG refs = object->refs; refs > 0; refs = object->refs)
        if (InterlockedCompareExchange(&object->refs, refs + 1, refs) == refs)
            return 1;
    return 0;
}

// Every object still held lets go of its standard object and answers
// "disconnected" from now on; COM drops the references that other
// processes hold through it.
static void disconnect_live_objects()
{
    for (;;) {
        AcquireSRWLockExclusive(&live_lock);
        named_accessible* object = live_first;
        int held = 0;
        if (object) {
            unlink_locked(object);
            held = hold_unless_dying(object);
        }
        ReleaseSRWLockExclusive(&live_lock);
        if (!object)
            return;
        if (!held)
            continue;   // its last release is under way, on another thread
        IAccessible* inner = object->inner;
        object->inner = nullptr;
        inner->lpVtbl->Release(inner);
        CoDisconnectObject((IUnknown*)&object->face, 0);
        release(&object->face);
    }
}

static LRESULT CALLBACK named_control_proc(HWND control, UINT message, WPARAM wparam, LPARAM lparam,
                                          UINT_PTR subclass, DWORD_PTR name)
{
    switch (message) {
    case WM_GETOBJECT:
        if (name && (DWORD)lparam == (DWORD)OBJID_CLIENT) {
            LRESULT result = named_object(control, (const wchar_t*)name, wparam);
            if (result)
                return result;
        }
        break;
    case WM_GETDLGCODE:
        if (control != launcher_state.output_pane)
            break;
        // A multi-line edit asks for every key, Tab and Esc too, and selects
        // all of its text when tabbed into. Here Tab and Shift+Tab move on,
        // Esc is Close/Cancel, and the caret stays where it was (at the
        // newest line while the output comes).
        return DefSubclassProc(control, message, wparam, lparam) & ~(DLGC_WANTALLKEYS | DLGC_HASSETSEL);
    case WM_CHAR:
        if (wparam == 1 && control == launcher_state.output_pane) {   // Ctrl+A, which not every version of the edit control takes
            SendMessageW(control, EM_SETSEL, 0, -1);
            return 0;
        }
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(control, named_control_proc, subclass);
        break;
    default:
        break;
    }
    return DefSubclassProc(control, message, wparam, lparam);
}

// The control's name: through the annotation service where it takes it,
// else through our object (a null name in the subclass answers no
// WM_GETOBJECT).
static void name_control(HWND control, const wchar_t* name)
{
    const wchar_t* answered = annotate_name(control, name) ? nullptr : name;
    SetWindowSubclass(control, named_control_proc, 1, (DWORD_PTR)answered);
}

void make_controls_accessible()
{
    // COM for the annotation service and for the objects handed to screen
    // readers, for the window's life (each initialisation is counted; the
    // taskbar button has its own).
    com_loaded = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
    objects_open = 1;
    open_annotations();
    name_control(launcher_state.progress_bar, ui_text(IDS_NAME_PROGRESS));
    name_control(launcher_state.output_pane, ui_text(IDS_NAME_OUTPUT));
    // The status label reads as a polite live region on Windows; the
    // announcements' event shows under Wine all the same.
    annotate_polite_live_region(launcher_state.status_label);
}

void release_accessible_objects()
{
    objects_open = 0;
    disconnect_live_objects();
    close_annotations();
    if (com_loaded)
        CoUninitialize();
    com_loaded = 0;
}
