// The log as assistive technology meets it: the system's own object for the window's
// client area (its place, focus, parent, the caret), told to be a read-only text named
// by its label, whose value is the log's text.

#include <oleacc.h>

#include <string>

#include "log_view.h"

namespace quarvane::win32 {

namespace {

// Wraps the system's accessible object for the log window: for the window itself it supplies the
// name, value and role and adds to the state, and other questions go to standard_. It keeps the
// window handle, not a LogView pointer, and looks the LogView up at each call, because a client
// may still hold this object when the view is gone. Its life is ruled by the reference count
// alone, so it is made with new and ended through Release.
class LogAccessible final : public IAccessible {
  public:
    // Takes over the caller's reference to `standard` without an AddRef; the destructor gives it
    // back.
    LogAccessible(HWND window, IAccessible* standard) : window_(window), standard_(standard) {}
    ~LogAccessible() { standard_->Release(); }
    // A copy would release the same standard_ a second time.
    LogAccessible(const LogAccessible&) = delete;
    LogAccessible& operator=(const LogAccessible&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        // IAccessible derives from IDispatch and that from IUnknown, so one pointer serves all
        // three ids. Any other id gets a null pointer and E_NOINTERFACE, without asking standard_.
        if (id == __uuidof(IUnknown) || id == __uuidof(IDispatch) || id == __uuidof(IAccessible)) {
            *object = static_cast<IAccessible*>(this);
            // The pointer handed out carries its own reference, which the caller has to release.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because `delete this` ends the member; nothing after the
        // delete may touch the object.
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    // IDispatch: the system's object answers.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        return standard_->GetTypeInfoCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT n, LCID locale, ITypeInfo** info) override {
        return standard_->GetTypeInfo(n, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return standard_->GetIDsOfNames(id, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID id, LCID locale, WORD flags,
                                     DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                     UINT* wrong) override {
        return standard_->Invoke(member, id, locale, flags, parameters, result, exception, wrong);
    }

    // IAccessible: what makes it a named read-only text.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        // A child id other than the window itself is left to standard_, here and in the value and
        // role below.
        if (!Self(child)) {
            return standard_->get_accName(child, name);
        }
        // Null when the window has no LogView; the call then fails and leaves *name unset.
        const LogView* log = LogView::Of(window_);
        if (log == nullptr) {
            return E_FAIL;
        }
        *name = ::SysAllocString(log->Name().c_str());
        // The caller owns the BSTR and frees it. An empty name still gives a non-null string, so
        // null here means that memory ran out.
        return *name != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        if (!Self(child)) {
            return standard_->get_accValue(child, value);
        }
        const LogView* log = LogView::Of(window_);
        if (log == nullptr) {
            return E_FAIL;
        }
        // The whole log is built anew at each request, so the cost grows with its length. The copy
        // is made by length, so a null character inside the text would not cut it short.
        const std::wstring text = log->Text(0, log->Length());
        *value = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return *value != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (!Self(child)) {
            return standard_->get_accRole(child, role);
        }
        // vt has to be set together with lVal: it tells the client which member of the union to
        // read.
        role->vt = VT_I4;
        role->lVal = ROLE_SYSTEM_TEXT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        // The system's object answers first, so the states it finds, such as focused or invisible,
        // are kept and the two bits are only added. A failed answer, or one that is not VT_I4,
        // passes through unchanged, as lVal would mean nothing there.
        const HRESULT result = standard_->get_accState(child, state);
        if (SUCCEEDED(result) && Self(child) && state->vt == VT_I4) {
            state->lVal |= STATE_SYSTEM_READONLY | STATE_SYSTEM_FOCUSABLE;
        }
        return result;
    }

    // The rest as the system's object has it.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return standard_->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        return standard_->get_accChildCount(count);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        return standard_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
        return standard_->get_accDescription(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* text) override {
        return standard_->get_accHelp(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* keys) override {
        return standard_->get_accKeyboardShortcut(child, keys);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
        return standard_->get_accFocus(child);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return standard_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return standard_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long how, VARIANT child) override {
        return standard_->accSelect(how, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long left, long top, VARIANT* child) override {
        return standard_->accHitTest(left, top, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return standard_->accDoDefaultAction(child);
    }
    // Neither name nor value can be set from outside, which fits the read-only state reported
    // above.
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

  private:
    // True only for VT_I4 with CHILDID_SELF, which is 0: VT_I4 with 3 is a child, and VT_EMPTY is
    // refused whatever lVal holds. vt is tested first because lVal is valid only for that type.
    static bool Self(const VARIANT& child) {
        return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
    }

    HWND window_;
    IAccessible* standard_;
    // Starts at 1 for the reference the maker's caller receives; a Release with no AddRef before
    // it destroys the object.
    ULONG references_ = 1;
};

}  // namespace

// Returns an object with one reference that belongs to the caller, or null if the system's object
// can't be made. The reference from CreateStdAccessibleObject passes into the new object, so it is
// not released here.
IUnknown* MakeLogAccessible(HWND window) {
    IAccessible* standard = nullptr;
    if (FAILED(::CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible),
                                           reinterpret_cast<void**>(&standard)))) {
        return nullptr;
    }
    return new LogAccessible(window, standard);
}

}  // namespace quarvane::win32
