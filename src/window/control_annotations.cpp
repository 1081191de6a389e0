/*
 * Sets accessibility properties on window controls through one shared COM service pointer and
 * notes the accepted ones in a small table. Opening comes first, since without a service both
 * annotating functions do nothing. Closing walks the table to clear the properties, then releases
 * the service, so it must run while COM is still loaded.
 */
#include "window/control_annotations.h"

// The identifiers as Windows defines them; the launcher links no library of
// identifiers.
static const CLSID prop_services_class = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
static const IID prop_services_interface = {0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
static const GUID name_property = {0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};
// UI Automation's LiveSetting property, and its value Polite.
static const GUID live_setting_property = {0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
enum { live_setting_polite = 1 };

static IAccPropServices* create_service()
{
    IAccPropServices* service = nullptr;
    // Fails, giving null, when COM is not loaded on the calling thread.
    if (FAILED(CoCreateInstance(prop_services_class, nullptr, CLSCTX_INPROC_SERVER, prop_services_interface,
                                (void**)&service)))
        return nullptr;
    return service;
}

annotation_seams annotations_seams = {create_service};

enum { annotations_max = 4 };   // the window annotates three controls, one property each

// Every annotation given, to be taken back when the window goes: the
// service keeps them for the window handle, which Windows reuses.
static struct {
    IAccPropServices* service;
    struct {
        HWND control;
        const GUID* property;
    } given[annotations_max];
    unsigned count;
} annotations;

void open_annotations()
{
    // A second open would otherwise leak the earlier service reference and leave its entries in
    // the table.
    close_annotations();
    annotations.service = annotations_seams.open_service();
}

static int remember(HWND control, const GUID* property, HRESULT result)
{
    // A refused property gets no entry, so closing has nothing to clear for it.
    if (FAILED(result))
        return 0;
    if (annotations.count < annotations_max)
        annotations.given[annotations.count++] = {control, property};
    return 1;
}

int annotate_name(HWND control, const wchar_t* name)
{
    if (!annotations.service)
        return 0;
    // The table stores the GUID's address, which stays valid because name_property is static.
    return remember(control, &name_property,
                    annotations.service->SetHwndPropStr(control, (DWORD)OBJID_CLIENT, CHILDID_SELF, name_property,
                                                        name));
}

void annotate_polite_live_region(HWND control)
{
    if (!annotations.service)
        return;
    // A VT_I4 variant owns no memory, so it needs no VariantClear.
    VARIANT polite = {};
    polite.vt = VT_I4;
    polite.lVal = live_setting_polite;
    remember(control, &live_setting_property,
             annotations.service->SetHwndProp(control, (DWORD)OBJID_CLIENT, CHILDID_SELF, live_setting_property,
                                              polite));
}

void close_annotations()
{
    // Entries exist only after a successful service call, so a nonzero count implies a non-null
    // service here.
    for (unsigned i = 0; i < annotations.count; ++i)
        annotations.service->ClearHwndProps(annotations.given[i].control, (DWORD)OBJID_CLIENT, CHILDID_SELF,
                                            annotations.given[i].property, 1);
    annotations.count = 0;
    if (annotations.service)
        annotations.service->Release();
    // Null makes a repeated close do nothing.
    annotations.service = nullptr;
}
