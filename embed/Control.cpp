// tessel::Control: a control made through its module's class factory, sited on
// the host's form, called by name, and listened to.

#include "embed/HostImpl.h"
#include "embed/SurfaceHost.h"
#include "embed/Values.h"
#include "platform/framework/Module.h"
#include "platform/framework/PropExchange.h"
#include "platform/framework/Registration.h"
#include "platform/window/MessageLoop.h"

namespace tessel {

using embed::ControlCode;

// The order matters: events stop first, then the control goes, then its surface, and the module
// last, since the control's destructor is code in that module. Fields are cleared on the way, so a
// second call finds nothing left to undo in the control.
void Control::Impl::Destroy() {
    if (Ctl != nullptr && SinkCookie != 0) Ctl->UnadviseEvents(SinkCookie);
    SinkCookie = 0;
    // Ctl points into Object, so it is cleared first: code that runs while Object ends then sees a
    // control that is gone.
    Ctl = nullptr;
    Object.reset();
    Handlers.clear();
    // This needs Owner, so it has to come before Owner is cleared.
    if (Surf && Owner != nullptr && Owner->Surf) Owner->Surf->Release(*Surf);
    Keyboard = {};
    Owner = nullptr;
    Module.Release();
}

namespace {

// The module a request names: a ProgID's class through the registry, a file,
// or the default module. *clsid gets the class when the ProgID gives it.
embed::ModuleHold ModuleFor(const ControlOptions& options, GUID* clsid, bool* haveClsid) {
    std::string path = options.ModulePath;
    std::string error;
    *haveClsid = false;
    // A ProgID wins over ModulePath: the path found for its class replaces the one given.
    if (!options.ProgId.empty()) {
        if (!AfxClsidFromProgId(options.ProgId, clsid)) {
            // A registry that cannot be read says so; else the name is not in it.
            const std::string why = AfxGetLastRegistrationError();
            if (!why.empty()) throw Error("ProgID " + options.ProgId + ": " + why);
            throw Error("ProgID not registered: " + options.ProgId + " (run tessel register first)");
        }
        *haveClsid = true;
        path = embed::ModuleOfClass(*clsid, &error);
        if (path.empty()) throw Error("ProgID " + options.ProgId + ": " + error);
    }
    // The default module is used only when the request gave neither a ProgID nor a path.
    if (path.empty()) path = embed::DefaultModulePath();
    embed::ModuleHold module = embed::AcquireModule(path, &error);
    if (!module) throw Error(error);
    return module;
}

// The control class of a module named by file: the first control coclass of
// its type library, as a container finds it.
GUID ControlClassOf(const embed::ModuleHold& module) {
    if (std::optional<GUID> clsid = module.ControlClass()) return *clsid;
    throw Error("the module " + module.Path() + " describes no control class in its type library");
}

// The returned shared pointer keeps the data alive while the caller works, even if a handler
// destroys the control meanwhile. Ctl and Owner can still become null then, so they must be tested
// again after control code has run.
std::shared_ptr<Control::Impl> Live(const std::shared_ptr<Control::Impl>& data, std::string_view what) {
    if (!data || data->Ctl == nullptr || data->Owner == nullptr)
        throw Error("the control is destroyed (" + std::string(what) + ")");
    return data;
}

// Whether the control's end is waiting for its own code to return: none of
// its handlers runs any more.
bool Dying(const Host::Impl& host, const Control::Impl* control) {
    for (const auto& pending : host.PendingDestroy)
        if (pending.get() == control) return true;
    return false;
}

// Variant stands for "no declared type": the control has no dispatch table, or the table has no
// such id.
AutoType DeclaredType(COleControl& control, DISPID id) {
    if (const DispatchMap* map = control.GetDispatchMap())
        if (const DispEntry* entry = map->Find(id)) return entry->Type;
    return AutoType::Variant;
}

}  // namespace

Control Host::CreateControl(const ControlOptions& options) {
    embed::CheckThread();
    Impl& host = *Data;
    if (options.X < -32768 || options.X > 32767 || options.Y < -32768 || options.Y > 32767)
        throw Error("the control's position is out of range");
    // -1 asks for the control's own size on that side, while 0 is a real size. So -1 to 32767 pass
    // and -2 is refused.
    if (options.WidthPx < -1 || options.WidthPx > 32767 || options.HeightPx < -1 || options.HeightPx > 32767)
        throw Error("the control's size is out of range");
    GUID clsid{};
    bool haveClsid = false;
    embed::ModuleHold module = ModuleFor(options, &clsid, &haveClsid);
    // The type library is asked only when no ProgID has already given the class.
    if (!haveClsid) clsid = ControlClassOf(module);

    void* object = nullptr;
    if (FAILED(module.GetClassObject(clsid, IID_IClassFactory, &object)) || object == nullptr)
        throw Error("the module " + module.Path() + " has no class " + clsid.ToString());
    // The cast from void* is unchecked, so it relies on the module handing out exactly a
    // COleObjectFactory pointer for this interface.
    auto* factory = static_cast<COleObjectFactory*>(object);

    auto control = std::make_shared<Control::Impl>();
    std::string error;
    // The count is taken before any control code runs and compared at the end, to learn whether a
    // host's end was put off in between.
    const std::uint64_t ends = embed::DeferredHostEnds();
    // Set once the control is in the host's list. It tells the catch block whether there is a
    // finished control to destroy or only a partly made one.
    bool registered = false;
    try {
        ControlCode scope(host);
        platform::PumpMessages();
        // A surface host gives each control a form of its own; the others
        // put it on theirs.
        const bool ownForm = host.Surf && !host.Desk;
        // A form of its own starts at 1 by 1 pixel, as the control's size is not known until its
        // properties are loaded.
        HWND form = ownForm ? host.Surf->NewForm(1, 1) : host.Sess->Form();
        control->Object = factory->CreateObject();
        // The class may make an object that is no control. The cast then gives null, and that is
        // reported as an error.
        control->Ctl = dynamic_cast<COleControl*>(control->Object.get());
        if (control->Ctl == nullptr) {
            error = "class " + clsid.ToString() + " is not a control";
        } else if (!form) {
            error = "the form's window could not be made";
        } else {
            COleControl* ctl = control->Ctl;
            // The site is filled in before the control gets it, and the control gets it before
            // InitNew or loading, so that its setup can already read the mode and the back colour.
            control->Site.UserMode = options.UserMode ? TRUE : FALSE;
            control->Site.BackColor = host.AmbientBack;
            ctl->SetClientSite(&control->Site);
            CPropertyBag bag;
            std::string why;
            // The control is set up in one of two ways, not both: fresh by InitNew, or from the
            // file's properties.
            if (options.PropsPath.empty()) {
                ctl->InitNew();
            } else if (bag.LoadFile(options.PropsPath, &why)) {
                ctl->LoadFromPropertyBag(bag);
            } else {
                error = "cannot load properties from " + options.PropsPath + (why.empty() ? "" : ": " + why);
            }
            if (error.empty()) {
                int widthPx = options.WidthPx;
                int heightPx = options.HeightPx;
                // The size is asked for after loading, since loaded properties may set it. Each
                // side is filled in alone: with a width of 200, a height of -1 and a control of
                // 100 by 50, the result is 200 by 50.
                if (widthPx < 0 || heightPx < 0) {
                    int cx = 0;
                    int cy = 0;
                    ctl->GetControlSize(&cx, &cy);
                    if (widthPx < 0) widthPx = cx;
                    if (heightPx < 0) heightPx = cy;
                }
                // RECT takes edges, not sizes: X 10 and width 200 give a right edge of 210.
                RECT rect{options.X, options.Y, options.X + widthPx, options.Y + heightPx};
                // On its own form the control sits in the corner, as the form holds nothing else.
                // The position asked for is still kept in X and Y below.
                if (ownForm) rect = RECT{0, 0, widthPx, heightPx};
                if (!ctl->CreateControlWindow(form, rect)) error = "the control's window could not be made";
            }
        }
        if (!error.empty()) {
            // The object goes before the form that may hold its window. The module is still held
            // by the local variable here, so the code of the destructor is loaded.
            control->Ctl = nullptr;
            control->Object.reset();
            if (ownForm && form) DestroyWindow(form);
        } else {
            if (host.Surf)
                control->Surf = host.Surf->Attach(form, HWND(std::uint32_t(control->Ctl->GetHwnd())),
                                                  ownForm ? embed::SurfaceKind::OwnForm : embed::SurfaceKind::HostsForm);
            control->Owner = &host;
            // From here the control holds its module, and Destroy lets it go.
            control->Module = std::move(module);
            // The number is taken only on success, so a failed creation uses none up.
            control->Serial = host.NextSerial++;
            control->X = options.X;
            control->Y = options.Y;
            // The sink holds a plain pointer. A shared one would make a circle, since the
            // control's data owns the object that keeps the sink. Destroy takes the sink off
            // before the data's object goes.
            Control::Impl* self = control.get();
            control->SinkCookie = control->Ctl->AdviseEvents(
                [self](DISPID id, const std::string&, const std::vector<Variant>& args) {
                    Host::Impl* owner = self->Owner;
                    // Events a control sends while it is ending are dropped: its owner is already
                    // cleared, or it waits in PendingDestroy.
                    if (owner == nullptr || Dying(*owner, self)) return;
                    auto found = self->Handlers.find(id);
                    if (found == self->Handlers.end() || !found->second) return;
                    // The handler may unbind itself: it runs from a copy.
                    EventHandler handler = found->second;
                    const EventMap* events = self->Ctl != nullptr ? self->Ctl->GetEventMap() : nullptr;
                    const EventEntry* entry = events != nullptr ? events->Find(id) : nullptr;
                    Args values;
                    values.reserve(args.size());
                    for (std::size_t i = 0; i < args.size(); ++i) {
                        // The event's table gives each argument its type. An argument beyond the
                        // declared ones, or an event without an entry, is read as I4.
                        const AutoType type =
                            entry != nullptr && i < entry->Params.size() ? entry->Params[i].Type : AutoType::I4;
                        values.push_back(embed::FromVariant(args[i], type));
                    }
                    owner->RunHandler([&] { handler(values); });
                });
            // The control joins the list before messages are pumped, because its first paint can
            // run handlers that look for it or destroy it.
            host.Controls.push_back(control);
            registered = true;
            platform::PumpMessages();
        }
    } catch (...) {
        // A handler ended the step while the control was being made (a box
        // its first paint showed, say): the making failed, and the control
        // goes with it, as the caller never gets it to destroy.
        if (registered) {
            // Destroy takes a Control, so a handle is made just for this call.
            Control made(control);
            Destroy(made);
        }
        throw;
    }
    // Errors found along the way are thrown only here, after the ControlCode scope has ended.
    if (!error.empty()) throw Error(error);
    // The form is fitted only if the count has not moved. If a handler asked for a host's end
    // meanwhile, the form is left alone.
    if (embed::DeferredHostEnds() == ends) host.FitForm();
    return Control(control);
}

bool Control::Alive() const { embed::CheckThread(); return Data && Data->Ctl != nullptr && Data->Owner != nullptr; }
// The serial survives Destroy, so a handle can still tell which control it was. A handle without
// data gives 0.
int Control::Serial() const { embed::CheckThread(); return Data ? Data->Serial : 0; }
// The address of the dispatch table serves as the key, to be compared and not read through. A
// control that is gone gives null.
const void* Control::ClassKey() const { embed::CheckThread(); return Alive() ? static_cast<const void*>(Data->Ctl->GetDispatchMap()) : nullptr; }

std::optional<Member> Control::Find(std::string_view name) {
    embed::CheckThread();
    std::shared_ptr<Impl> d = Live(Data, name);
    COleControl& control = *d->Ctl;
    // Methods and properties are searched before events, so a name that is both is found as the
    // method or property.
    if (const DispatchMap* map = control.GetDispatchMap()) {
        DISPID id = DISPID_UNKNOWN;
        // An id without a table entry is no answer yet: the search goes on among the events.
        if (SUCCEEDED(control.GetIDsOfNames(name, &id))) {
            if (const DispEntry* entry = map->Find(id)) {
                Member member;
                member.Id = id;
                member.Name = entry->Name;
                member.MemberKind = entry->Kind == DispKind::Method             ? Member::Kind::Method
                                    : entry->Kind == DispKind::ReadOnlyProperty ? Member::Kind::ReadOnlyProperty
                                                                                : Member::Kind::Property;
                return member;
            }
        }
    }
    if (const EventMap* events = control.GetEventMap()) {
        if (const EventEntry* entry = events->FindByName(name)) {
            Member member;
            member.MemberKind = Member::Kind::Event;
            member.Id = entry->Id;
            member.Name = entry->Name;
            return member;
        }
    }
    return std::nullopt;
}

Value Control::Invoke(const Member& member, Op op, const Args& args) {
    embed::CheckThread();
    // This copy keeps the data alive if a handler destroys the control during the call below.
    std::shared_ptr<Impl> d = Live(Data, member.Name);
    if (member.MemberKind == Member::Kind::Event)
        throw Error(member.Name + " is an event: bind a handler to it with On", std::int32_t(DISP_E_MEMBERNOTFOUND));
    std::vector<Variant> variants;
    variants.reserve(args.size());
    // The arguments are converted before the scope opens, so a value that cannot be converted
    // fails before the control is called.
    for (const Value& value : args) variants.push_back(embed::ToVariant(value));
    const WORD flags = op == Op::Call ? DISPATCH_METHOD : op == Op::Get ? DISPATCH_PROPERTYGET : DISPATCH_PROPERTYPUT;
    Variant result;
    DispError error;
    HRESULT hr = S_OK;
    // Variant stays in force if the control is gone after the call, and the result is then
    // converted without a declared type.
    AutoType declared = AutoType::Variant;
    {
        ControlCode scope(*d->Owner);
        hr = d->Ctl->Invoke(member.Id, flags, variants, &result, &error);
        // The control may be gone now (a handler destroyed it); its table not.
        if (d->Ctl != nullptr) declared = DeclaredType(*d->Ctl, member.Id);
    }
    // The control's own message comes first, and a text made from the status stands in when it
    // gave none. The status goes along in the error, and the C interface picks its code from it:
    // DISP_E_TYPEMISMATCH becomes TESSEL_TYPE.
    if (FAILED(hr)) throw Error(error.Message.empty() ? DispErrorText(hr, member.Name) : error.Message, std::int32_t(hr));
    if (op == Op::Set) return {};
    return embed::FromVariant(result, declared);
}

namespace {

Member Resolve(Control& control, std::string_view name) {
    std::optional<Member> member = control.Find(name);
    // A name not found carries DISP_E_UNKNOWNNAME, which CodeOfStatus turns into TESSEL_UNKNOWN.
    if (!member) throw Error(DispErrorText(DISP_E_UNKNOWNNAME, name), std::int32_t(DISP_E_UNKNOWNNAME));
    return *member;
}

}  // namespace

Value Control::Call(std::string_view method, const Args& args) {
    embed::CheckThread();
    const Member member = Resolve(*this, method);
    if (member.MemberKind != Member::Kind::Method) throw Error(member.Name + " is not a method", std::int32_t(DISP_E_MEMBERNOTFOUND));
    return Invoke(member, Op::Call, args);
}

// The kind is not checked here: an event is refused by Invoke, and a method reaches the control
// with the property-get flag for it to answer.
Value Control::Get(std::string_view property) { embed::CheckThread(); return Invoke(Resolve(*this, property), Op::Get, {}); }

void Control::Set(std::string_view property, const Value& value) {
    embed::CheckThread();
    const Member member = Resolve(*this, property);
    // Only methods are refused here. An event is stopped in Invoke, and a write to a read-only
    // property is left to the control to reject.
    if (member.MemberKind == Member::Kind::Method) throw Error(member.Name + " is a method, not a property", std::int32_t(DISP_E_MEMBERNOTFOUND));
    Invoke(member, Op::Set, {value});
}

void Control::On(std::string_view event, EventHandler handler) {
    embed::CheckThread();
    std::shared_ptr<Impl> d = Live(Data, event);
    const EventMap* events = d->Ctl->GetEventMap();
    const EventEntry* entry = events != nullptr ? events->FindByName(event) : nullptr;
    if (entry == nullptr) throw Error(DispErrorText(DISP_E_UNKNOWNNAME, event), std::int32_t(DISP_E_UNKNOWNNAME));
    // Each event has one handler: a new one replaces the old, and an empty one removes it. A
    // handler may do this to itself, as the sink runs a copy.
    if (handler) d->Handlers[entry->Id] = std::move(handler);
    else d->Handlers.erase(entry->Id);
}

void Control::Save(const std::string& path) {
    embed::CheckThread();
    std::shared_ptr<Impl> d = Live(Data, "Save");
    CPropertyBag bag;
    {
        // The scope covers only the control's own part. The file is written after it, so if the
        // control throws while saving, the file on disk is not touched.
        ControlCode scope(*d->Owner);
        d->Ctl->SaveToPropertyBag(bag);
    }
    std::string error;
    if (!bag.SaveFile(path, &error)) throw Error("cannot write " + path + (error.empty() ? "" : ": " + error));
}

std::vector<Enumeration> Host::Enumerations(const ControlOptions& moduleOptions) {
    embed::CheckThread();
    return ModuleEnumerations(moduleOptions);
}

std::vector<Enumeration> ModuleEnumerations(const ControlOptions& moduleOptions) {
    embed::CheckThread();
    GUID clsid{};
    bool haveClsid = false;
    // Only the module is needed, and no control is made. The class a ProgID gives is used just to
    // find the module.
    embed::ModuleHold module = ModuleFor(moduleOptions, &clsid, &haveClsid);
    std::vector<Enumeration> result;
    // A module without a type library gives an empty list, not an error, unlike TypeLibraryOdl.
    // The local hold keeps the module loaded while names and values are copied out.
    if (std::shared_ptr<CTypeLib> library = module.TypeLibrary()) {
        for (const TypeLibEnum& enumeration : library->Enums) {
            Enumeration e;
            e.Name = enumeration.Name;
            for (const TypeLibEnumConstant& constant : enumeration.Constants) e.Constants.emplace_back(constant.Name, constant.Value);
            result.push_back(std::move(e));
        }
    }
    return result;
}

std::string DefaultModulePath() { embed::CheckThread(); return embed::DefaultModulePath(); }

std::int32_t RegisterModule(const std::string& path, bool registering) {
    embed::CheckThread();
    std::string error;
    embed::ModuleHold module = embed::AcquireModule(path, &error);
    if (!module) throw Error(error);
    const char* entryName = registering ? "DllRegisterServer" : "DllUnregisterServer";
    // The cast relies on the entry taking no arguments and returning an HRESULT, as these two
    // exports do by COM's convention.
    auto entry = reinterpret_cast<HRESULT (*)()>(module.EntryPoint(entryName));
    if (entry == nullptr) throw Error(path + " is not a module: it has no " + entryName);
    // A failure inside the module comes back as its HRESULT and is not thrown, so the caller must
    // test it. Exceptions here mean that the module or its entry was not found.
    return std::int32_t(entry());
}

std::string TypeLibraryOdl(const std::string& modulePath) {
    embed::CheckThread();
    std::string error;
    // An empty path stands for the default module.
    embed::ModuleHold module = embed::AcquireModule(modulePath.empty() ? embed::DefaultModulePath() : modulePath, &error);
    if (!module) throw Error(error);
    std::shared_ptr<CTypeLib> library = module.TypeLibrary();
    if (!library) throw Error("the module " + module.Path() + " holds no type library");
    return library->ToOdl();
}

}  // namespace tessel
