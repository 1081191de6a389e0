// The accessible object of a named control wraps the standard one that
// CreateStdAccessibleObject makes for it (role, state, value, location,
// navigation, all as the platform gives them) and answers only its name
// itself. IAccPropServices would annotate the name without a wrapper, but
// Wine does not implement it; WM_GETOBJECT works everywhere. The same
// subclass gives the output pane its keys: Tab and Esc for the window, Ctrl+A.
#define CINTERFACE
#include "window/accessible_controls.h"
#include "core/launcher_state.h"
#include "core/log.h"
#include "core/ui_text.h"
#include <commctrl.h>
#include <oleacc.h>

// The identifiers as Windows defines them: the toolchain's import library
// would give the thunk of IID_IAccessible, not the GUID.
static const IID unknown_interface = {0x00000000, 0x0000, 0x0000, {0xc0, 0, 0, 0, 0, 0, 0, 0x46}};
static const IID dispatch_interface = {0x00020400, 0x0000, 0x0000, {0xc0, 0, 0, 0, 0, 0, 0, 0x46}};
static const IID ole_window_interface = {0x00000114, 0x0000, 0x0000, {0xc0, 0, 0, 0, 0, 0, 0, 0x46}};
static const IID accessible_interface = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
static const CLSID prop_services_class = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
static const IID prop_services_interface = {0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
// UI Automation's LiveSetting property, and its value Polite.
static const GUID live_setting_property = {0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
enum { live_setting_polite = 1 };

struct named_accessible {
    IAccessible face;     // first: the object is its own IAccessible
    LONG refs;
    IAccessible* inner;   // the standard object, owned
    HWND control;
    const wchar_t* name;  // a static text
};

static named_accessible* self_of(IAccessible* face)
{
    return (named_accessible*)face;
}

static IAccessible* inner_of(IAccessible* face)
{
    return self_of(face)->inner;
}

static HRESULT STDMETHODCALLTYPE query_interface(IAccessible* face, REFIID iid, void** out)
{
    if (IsEqualIID(iid, accessible_interface) || IsEqualIID(iid, dispatch_interface) ||
        IsEqualIID(iid, unknown_interface)) {
        *out = face;
        face->lpVtbl->AddRef(face);
        return S_OK;
    }
    // The window behind the object, as WindowFromAccessibleObject asks it;
    // nothing else is lent from the inner object (its IMarshal would hand
    // out the unnamed object).
    if (IsEqualIID(iid, ole_window_interface))
        return inner_of(face)->lpVtbl->QueryInterface(inner_of(face), iid, out);
    *out = nullptr;
    return E_NOINTERFACE;
}

static ULONG STDMETHODCALLTYPE add_ref(IAccessible* face)
{
    return (ULONG)InterlockedIncrement(&self_of(face)->refs);
}

static ULONG STDMETHODCALLTYPE release(IAccessible* face)
{
    LONG refs = InterlockedDecrement(&self_of(face)->refs);
    if (refs == 0) {
        inner_of(face)->lpVtbl->Release(inner_of(face));
        free(self_of(face));
    }
    return (ULONG)refs;
}

static HRESULT STDMETHODCALLTYPE get_acc_name(IAccessible* face, VARIANT child, BSTR* name)
{
    if (child.vt != VT_I4 || child.lVal != CHILDID_SELF)
        return inner_of(face)->lpVtbl->get_accName(inner_of(face), child, name);
    *name = SysAllocString(self_of(face)->name);
    return *name ? S_OK : E_OUTOFMEMORY;
}

// The bar's value is its percentage, as Windows' own object gives it (Wine's
// gives none).
static HRESULT STDMETHODCALLTYPE get_acc_value(IAccessible* face, VARIANT child, BSTR* value)
{
    named_accessible* self = self_of(face);
    if (self->control != launcher_state.progress_bar || child.vt != VT_I4 || child.lVal != CHILDID_SELF)
        return self->inner->lpVtbl->get_accValue(self->inner, child, value);
    wchar_t percent[8];   // the bar's range is 0 to 100, and it keeps its position within
    format_text(percent, 8, L"%d%%", (int)SendMessageW(self->control, PBM_GETPOS, 0, 0));
    *value = SysAllocString(percent);
    return *value ? S_OK : E_OUTOFMEMORY;
}

// Every other method is the inner object's.
#define LV_FORWARD(method, params, args)                                        \
    static HRESULT STDMETHODCALLTYPE fwd_##method params                        \
    {                                                                           \
        IAccessible* inner = inner_of(face);                                    \
        return inner->lpVtbl->method args;                                      \
    }
LV_FORWARD(GetTypeInfoCount, (IAccessible* face, UINT* count), (inner, count))
LV_FORWARD(GetTypeInfo, (IAccessible* face, UINT index, LCID lcid, ITypeInfo** info), (inner, index, lcid, info))
LV_FORWARD(GetIDsOfNames, (IAccessible* face, REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids),
           (inner, iid, names, count, lcid, ids))
LV_FORWARD(Invoke,
           (IAccessible* face, DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
            EXCEPINFO* exception, UINT* arg_error),
           (inner, id, iid, lcid, flags, params, result, exception, arg_error))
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

static const IAccessibleVtbl named_accessible_methods = {
    query_interface, add_ref, release,
    fwd_GetTypeInfoCount, fwd_GetTypeInfo, fwd_GetIDsOfNames, fwd_Invoke,
    fwd_get_accParent, fwd_get_accChildCount, fwd_get_accChild, get_acc_name, get_acc_value,
    fwd_get_accDescription, fwd_get_accRole, fwd_get_accState, fwd_get_accHelp, fwd_get_accHelpTopic,
    fwd_get_accKeyboardShortcut, fwd_get_accFocus, fwd_get_accSelection, fwd_get_accDefaultAction,
    fwd_accSelect, fwd_accLocation, fwd_accNavigate, fwd_accHitTest, fwd_accDoDefaultAction,
    fwd_put_accName, fwd_put_accValue,
};

// The answer to WM_GETOBJECT for the control's client object, or 0 (the
// control's own answer then stands) when the object cannot be made.
static LRESULT named_object(HWND control, const wchar_t* name, WPARAM wparam)
{
    IAccessible* inner = nullptr;
    if (FAILED(CreateStdAccessibleObject(control, OBJID_CLIENT, accessible_interface, (void**)&inner)))
        return 0;
    named_accessible* object = (named_accessible*)malloc(sizeof *object);
    if (!object) {
        inner->lpVtbl->Release(inner);
        return 0;
    }
    object->face.lpVtbl = (IAccessibleVtbl*)&named_accessible_methods;
    object->refs = 1;
    object->inner = inner;
    object->control = control;
    object->name = name;
    // The result holds its own reference; ours goes.
    LRESULT result = LresultFromObject(accessible_interface, wparam, (IUnknown*)&object->face);
    release(&object->face);
    return result > 0 ? result : 0;
}

static LRESULT CALLBACK named_control_proc(HWND control, UINT message, WPARAM wparam, LPARAM lparam,
                                          UINT_PTR subclass, DWORD_PTR name)
{
    switch (message) {
    case WM_GETOBJECT:
        if ((DWORD)lparam == (DWORD)OBJID_CLIENT) {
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

// The status label reads as a polite live region on Windows. Wine's
// annotation service is a stub; the announcements' event shows all the same.
static void make_status_live()
{
    IAccPropServices* services = nullptr;
    if (FAILED(CoCreateInstance(prop_services_class, nullptr, CLSCTX_INPROC_SERVER, prop_services_interface,
                                (void**)&services)))
        return;
    VARIANT polite = {};
    polite.vt = VT_I4;
    polite.lVal = live_setting_polite;
    services->lpVtbl->SetHwndProp(services, launcher_state.status_label, (DWORD)OBJID_CLIENT, CHILDID_SELF,
                                  live_setting_property, polite);
    services->lpVtbl->Release(services);
}

void make_controls_accessible()
{
    // COM for the objects handed to screen readers, for the window's life
    // (each initialisation is counted; the taskbar button has its own).
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SetWindowSubclass(launcher_state.progress_bar, named_control_proc, 1, (DWORD_PTR)ui_text(IDS_NAME_PROGRESS));
    SetWindowSubclass(launcher_state.output_pane, named_control_proc, 1, (DWORD_PTR)ui_text(IDS_NAME_OUTPUT));
    make_status_live();
}
