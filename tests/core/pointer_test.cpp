#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_test_support.h"
#include "trmtypes.h"
#include "win/debug.h"

using namespace core_test;

namespace {

struct IFoo : IUnknown {
    static constexpr IID kIid{0x10000FFF, 0x0001, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};
    virtual int Foo() = 0;
};

struct IBar : IUnknown {
    static constexpr IID kIid{0x0000000C, 0x0001, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};
};

// A counted object that gives out IFoo only, and logs every reference operation.
class Object : public IFoo {
public:
    explicit Object(std::string name, std::vector<std::string>* log = nullptr) : m_name(std::move(name)), m_log(log) {}

    HRESULT QueryInterface(REFIID iid, void** object) override {
        ++queries;
        if (iid == IID_IUnknown || iid == IFoo::kIid) {
            *object = static_cast<IFoo*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override {
        Log("AddRef");
        return ++refs;
    }
    ULONG Release() override {
        Log("Release");
        return --refs;
    }
    int Foo() override { return 7; }

    ULONG refs = 1;
    int queries = 0;

private:
    void Log(const char* what) {
        if (m_log)
            m_log->push_back(m_name + " " + what);
    }
    std::string m_name;
    std::vector<std::string>* m_log;
};

// An object that is not an IFoo.
class Other : public IBar {
public:
    HRESULT QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    ULONG refs = 1;
};

class PointerTest : public CoreTest {};

TEST_F(PointerTest, ObjPtrHoldsOneReferenceOfAnObjectOfItsClass) {
    Object object("a");
    Other other;
    {
        TObjPtr<IFoo> holder;
        EXPECT_TRUE(!holder);
        EXPECT_EQ(holder = static_cast<IUnknown*>(&object), &object);
        EXPECT_EQ(object.refs, 2u);
        EXPECT_EQ(holder->Foo(), 7);

        TObjPtr<IFoo> copy;
        copy = holder;
        EXPECT_EQ(object.refs, 3u);

        // Not an IFoo: the holder stays null and no reference is kept.
        copy = static_cast<IUnknown*>(&other);
        EXPECT_EQ(copy.Get(), nullptr);
        EXPECT_EQ(other.refs, 1u);
        EXPECT_EQ(object.refs, 2u);

        holder = static_cast<IUnknown*>(nullptr);
        EXPECT_EQ(object.refs, 1u);
        EXPECT_TRUE(!holder);
    }
    EXPECT_EQ(object.refs, 1u);
}

TEST_F(PointerTest, ObjPtrAttachAdoptsAndDetachHandsOver) {
    Object object("a");
    {
        TObjPtr<IFoo> holder;
        holder.Attach(&object);
        EXPECT_EQ(object.refs, 1u);
        EXPECT_FALSE(!holder);
    }
    EXPECT_EQ(object.refs, 0u);  // the adopted reference was given back

    object.refs = 1;
    TObjPtr<IFoo> holder;
    holder = static_cast<IUnknown*>(&object);
    IFoo* detached = holder.Detach();
    EXPECT_EQ(detached, &object);
    EXPECT_EQ(holder.Get(), nullptr);
    holder.Release();
    EXPECT_EQ(object.refs, 2u);
}

TEST_F(PointerTest, ReassigningTheObjectOnlyTheHolderKeepsTakesTheNewReferenceFirst) {
    std::vector<std::string> log;
    Object object("a", &log);
    TObjPtr<IFoo> holder;
    holder.Attach(&object);
    holder = static_cast<IUnknown*>(&object);
    EXPECT_EQ(log, (std::vector<std::string>{"a AddRef", "a Release"}));
    EXPECT_EQ(object.refs, 1u);
}

TEST_F(PointerTest, QIPtrQueriesItsInterfaceAndSkipsTheObjectItHolds) {
    std::vector<std::string> log;
    Object a("a", &log);
    Object b("b", &log);
    Other other;
    {
        TComQIPtr<IFoo> holder(static_cast<IUnknown*>(&a));
        EXPECT_EQ(holder.GetInterfacePtr(), &a);
        EXPECT_EQ(a.refs, 2u);

        holder = static_cast<IUnknown*>(&a);
        holder = static_cast<IFoo*>(&a);
        EXPECT_EQ(a.refs, 2u);
        EXPECT_EQ(a.queries, 1);

        log.clear();
        holder = static_cast<IFoo*>(&b);
        EXPECT_EQ(log, (std::vector<std::string>{"b AddRef", "a Release"}));

        const TComQIPtr<IFoo> copy(holder);
        EXPECT_EQ(b.refs, 3u);

        holder = static_cast<IUnknown*>(&other);
        EXPECT_TRUE(!holder);
        EXPECT_EQ(b.refs, 2u);
        EXPECT_EQ(other.refs, 1u);

        TComQIPtr<IFoo> refused(static_cast<IUnknown*>(&other));
        EXPECT_TRUE(!refused);
        TComQIPtr<IFoo> none(static_cast<IUnknown*>(nullptr));
        EXPECT_TRUE(!none);
    }
    EXPECT_EQ(a.refs, 1u);
    EXPECT_EQ(b.refs, 1u);
}

TEST_F(PointerTest, QIPtrOfIUnknownStoresWithOneReferenceAndNoQuery) {
    Object object("a");
    {
        TComQIPtr<IUnknown> holder;
        holder = static_cast<IUnknown*>(&object);
        EXPECT_EQ(object.refs, 2u);
        EXPECT_EQ(object.queries, 0);
        holder.Release();
        EXPECT_EQ(object.refs, 1u);
        holder = static_cast<IUnknown*>(&object);
    }
    EXPECT_EQ(object.refs, 1u);
}

TEST_F(PointerTest, ComPtrCountsItsReference) {
    Object a("a");
    Object b("b");
    {
        TComPtr<IFoo> holder(&a);
        EXPECT_EQ(a.refs, 2u);
        EXPECT_EQ(holder->Foo(), 7);
        holder = &b;
        EXPECT_EQ(a.refs, 1u);
        EXPECT_EQ(b.refs, 2u);
        TComPtr<IFoo> copy = holder;
        EXPECT_EQ(b.refs, 3u);
        EXPECT_EQ(static_cast<IFoo*>(copy), &b);
    }
    EXPECT_EQ(b.refs, 1u);
}

TEST_F(PointerTest, AlertsStopOnlyInAnAttachedDebugger) {
    for (bool debugger : {false, true}) {
        trm::ClearEvents();
        trm::ProcessHooks hooks;
        hooks.isDebuggerPresent = [debugger] { return debugger; };
        hooks.debugBreak = [] {};
        trm::SetProcessHooks(hooks);
        TrmAlert(u"ALERT! TObjPtr::operator ->(), this->p is invalid");
        const bool stopped = !EventsOf("process").empty();
        EXPECT_EQ(stopped, debugger);
    }
}

}  // namespace
