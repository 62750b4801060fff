// The library as a COM server, through its two exports.

#include "effects/effect_fixture.h"
#include "engine/work_queue.h"

namespace qel::test {
namespace {

using module = effect_fixture;

// What is expected of one class. The interfaces beyond the common ones are listed apart, so that
// each class can also be asked for those of the others.
struct known_class {
    CLSID clsid;
    std::wstring name;
    IID class_interface;
    int registry_script;
    std::vector<IID> further_interfaces;
};

const IID notifications = __uuidof(IAudioProcessingObjectNotifications);

const known_class known_classes[] = {
    {effect_id::capture_16k, L"qel_apo_kdmfx", "D7A51F98-4FBE-4B7E-A0EE-C6AA032A9FC2"_guid, 111, {notifications}},
    {effect_id::echo_cancelling,
     L"qel_apo_mfx_aecnr",
     "1BFCFFBF-9FE9-4319-BE97-ABBFE770DC44"_guid,
     113,
     {notifications, __uuidof(IApoAcousticEchoCancellation), __uuidof(IApoAcousticEchoCancellation2),
      __uuidof(IApoAuxiliaryInputConfiguration), __uuidof(IApoAuxiliaryInputRT)}},
    {effect_id::downlink, L"qel_apo_mfx_dl_nr", "A1334832-5001-46B4-BCFA-2C1E065ACBE6"_guid, 114, {notifications}},
    {effect_id::preprocess,
     L"qel_apo_mfx_preprocess",
     "3865B91A-096E-4ACA-BF56-B17D49C77406"_guid,
     110,
     {notifications, __uuidof(IMMNotificationClient)}},
    {effect_id::stream, L"qel_apo_sfx", "658A4077-B277-4D14-97E1-0356044D8110"_guid, 112, {}},
};

// Seven interfaces that all classes share, the class's own, then the further ones. No entry occurs
// twice, so counting an IID in the list gives 0 or 1.
std::vector<IID> interfaces_of(const known_class& known) {
    std::vector<IID> all{__uuidof(IUnknown),
                         known.class_interface,
                         __uuidof(IAudioSystemEffects),
                         __uuidof(IAudioSystemEffects2),
                         __uuidof(IAudioSystemEffects3),
                         __uuidof(IAudioProcessingObject),
                         __uuidof(IAudioProcessingObjectRT),
                         __uuidof(IAudioProcessingObjectConfiguration)};
    all.insert(all.end(), known.further_interfaces.begin(), known.further_interfaces.end());
    return all;
}

// Gives null if the object does not answer. A pointer to IUnknown can hold the result whatever the
// IID, because each COM interface begins with the methods of IUnknown.
ComPtr<IUnknown> query(IUnknown* object, REFIID iid) {
    ComPtr<IUnknown> face;
    object->QueryInterface(iid, &face);
    return face;
}

TEST_F(module, each_class_answers_exactly_its_interfaces_with_one_identity) {
    for (const known_class& known : known_classes) {
        ComPtr<IUnknown> object;
        ASSERT_EQ(library.factory(known.clsid)->CreateInstance(nullptr, __uuidof(IUnknown), &object), S_OK);
        for (const known_class& other : known_classes) {
            // Asks for the interfaces of all five classes. IMMNotificationClient, for instance,
            // must be answered by effect_id::preprocess and refused by the other four.
            for (const IID& iid : interfaces_of(other)) {
                const ComPtr<IUnknown> face = query(object.Get(), iid);
                ASSERT_EQ(face ? 1 : 0, std::ranges::count(interfaces_of(known), iid)) << known.registry_script;
                // COM tells objects apart by their IUnknown, so it must be the same pointer from
                // whichever interface it is asked.
                EXPECT_TRUE(!face || query(face.Get(), __uuidof(IUnknown)).Get() == object.Get());
            }
        }
        EXPECT_EQ(object->QueryInterface(__uuidof(IUnknown), nullptr), E_POINTER);
    }
}

TEST_F(module, each_class_has_its_registration_record_and_registry_script) {
    // Takes no reference, so the handle is good only while the fixture keeps the library loaded.
    const HMODULE image = GetModuleHandleW(L"qel_apo.dll");
    for (const known_class& known : known_classes) {
        APO_REG_PROPERTIES* record = nullptr;
        hosted_effect effect(library, known.clsid, device);
        ASSERT_EQ(effect.as<IAudioProcessingObject>()->GetRegistrationProperties(&record), S_OK);
        // The effect allocates the record, and the caller has to free it.
        const unique_task_memory<APO_REG_PROPERTIES> owner(record);
        EXPECT_TRUE(record->clsid == known.clsid && record->iidAPOInterfaceList[0] == known.class_interface);
        EXPECT_EQ(record->szFriendlyName, known.name);
        EXPECT_EQ(record->Flags, 14u);

        const HRSRC resource = FindResourceW(image, MAKEINTRESOURCEW(known.registry_script), L"REGISTRY");
        ASSERT_TRUE(resource);
        const auto* text = static_cast<const char*>(LockResource(LoadResource(image, resource)));
        wchar_t clsid[40];
        StringFromGUID2(known.clsid, clsid, std::size(clsid));
        // The resource's size marks the end of the text, which need not have a terminating null.
        const std::wstring script(text, text + SizeofResource(image, resource));
        // Looks for the CLSID in braces, followed for example by = s 'qel_apo_sfx Class'.
        EXPECT_NE(script.find(clsid + (L" = s '" + known.name) + L" Class'"), script.npos);
    }
    EXPECT_TRUE(FindResourceW(image, MAKEINTRESOURCEW(101), L"REGISTRY"));
}

// Under aggregation the IUnknown from the factory is the inner object's own, through which the
// outer object controls its lifetime. The other interfaces pass their IUnknown calls on to the
// outer object.
TEST_F(module, an_aggregated_effect_takes_the_identity_of_the_outer_object) {
    const auto outer = make_com<implements<IUnknown>>();
    for (const CLSID& clsid : effect_id::all) {
        ComPtr<IUnknown> inner;
        const ComPtr<IClassFactory> factory = library.factory(clsid);
        // The outer object needs that inner IUnknown, so a request for any other interface at
        // creation is refused.
        EXPECT_EQ(factory->CreateInstance(outer.Get(), __uuidof(IAudioProcessingObject), &inner),
                  CLASS_E_NOAGGREGATION);
        ASSERT_EQ(factory->CreateInstance(outer.Get(), __uuidof(IUnknown), &inner), S_OK);
        // Declared after inner and outer, so it is released first, while both objects still exist.
        const ComPtr<IUnknown> face = query(inner.Get(), __uuidof(IAudioProcessingObjectRT));
        EXPECT_EQ(query(face.Get(), __uuidof(IUnknown)).Get(), outer.Get());
        EXPECT_EQ(query(inner.Get(), __uuidof(IUnknown)).Get(), inner.Get());
    }
}

TEST_F(module, refuses_what_it_does_not_have) {
    // Not null at first, so that the check for null below proves that a refused request clears it.
    void* object = &library;
    EXPECT_EQ(library.get_class_object(store_context, __uuidof(IClassFactory), &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(library.get_class_object(effect_id::stream, __uuidof(IStream), &object), E_NOINTERFACE);
    EXPECT_EQ(library.get_class_object(effect_id::stream, __uuidof(IClassFactory), nullptr), E_POINTER);
    EXPECT_EQ(library.factory(effect_id::stream)->CreateInstance(nullptr, __uuidof(IStream), &object), E_NOINTERFACE);
    // The refused requests must leave no count behind that would keep the library loaded.
    EXPECT_EQ(library.can_unload_now(), S_OK);
}

// The algorithm libraries beside it may load further files of their own from there.
TEST_F(module, puts_its_own_folder_on_the_search_path_of_the_process) {
    wchar_t folder[MAX_PATH];
    const DWORD length = GetDllDirectoryW(MAX_PATH, folder);
    EXPECT_TRUE(std::filesystem::equivalent(std::wstring(folder, length), (library / L"qel_apo.dll").parent_path()));
}

TEST_F(module, stays_loaded_for_an_effect_a_server_lock_or_a_proposed_format) {
    // Outlives the effect, so that after the scope the proposal alone, an object made by the
    // library, keeps it loaded.
    ComPtr<IAudioMediaType> proposal;
    {
        const hosted_effect effect(library, effect_id::stream, device);
        EXPECT_EQ(library.can_unload_now(), S_FALSE);
        const auto too_fast = make_com<float_media_type>(stream_format{500000, 2});
        ASSERT_EQ(effect.as<IAudioProcessingObject>()->IsInputFormatSupported(nullptr, too_fast.Get(), &proposal),
                  S_FALSE);
    }
    EXPECT_EQ(library.can_unload_now(), S_FALSE);
    proposal = nullptr;
    library.factory(effect_id::stream)->LockServer(TRUE);
    EXPECT_EQ(library.can_unload_now(), S_FALSE);
    library.factory(effect_id::stream)->LockServer(FALSE);
    EXPECT_EQ(library.can_unload_now(), S_OK);
}

// Under the second record the queue is the effect's own, and its last command destroys it on that queue's thread.
TEST_F(module, an_effect_released_with_commands_pending_ends_when_they_have_run) {
    for (const record init : {record::v2, record::v3}) {
        // Holds up the queue, so that the commands from unlock and lock are still pending when the
        // effect is released. It is declared outside the inner scope in order to outlast the
        // effect.
        std::optional<queue_hold> hold;
        {
            hosted_effect effect(library, effect_id::stream, device, {.init = init});
            hold.emplace(effect.activity().queue_id);
            effect.unlock();
            effect.lock({48000, 2});
        }
        EXPECT_EQ(library.can_unload_now(), S_FALSE);
        hold.reset();
        library.unload();
        library.load();
    }
}

// The engine may let go of an effect on any thread, also on one of the queue that the effect made for itself, where
// that queue cannot be given up.
TEST_F(module, an_effect_released_on_a_thread_of_its_own_queue_ends) {
    std::optional<hosted_effect> effect(std::in_place, library, effect_id::stream, device);
    // Cleared first, so that the queue noted below is the one that initialize made.
    this_thread_activity() = {};
    ASSERT_EQ(effect->initialize(record::v2), S_OK);
    const DWORD own_queue = this_thread_activity().queue_id;
    ASSERT_NE(own_queue, 0u);
    run_on_queue(own_queue, [&] { effect.reset(); });
    // Empty only if the release had run on the queue by the time run_on_queue returned.
    EXPECT_FALSE(effect);
    library.wait_until_unused();
}

class module_cycles : public effect_fixture, public testing::WithParamInterface<record> {
protected:
    void use_every_class_and_reload() {
        for (const CLSID& clsid : effect_id::all) {
            if (GetParam() == record::v1 && clsid == effect_id::echo_cancelling) continue;
            hosted_effect effect(library, clsid, device, {.init = GetParam()});
            for (int period = 0; period < 3; ++period) effect.call(samples(960));
        }
        library.unload();
        // A module reference left behind would keep the library loaded and show here. A failed
        // assertion leaves only this function, not the test that called it.
        ASSERT_FALSE(GetModuleHandleW(L"qel_apo.dll"));
        library.load();
    }
};

TEST_P(module_cycles, leave_no_reference_handle_or_memory_behind) {
    tune({processing_on, {a(9994), 1}});
    const long engine_objects = module_lock_count;
    // Whatever is set up once and then kept goes into the baseline during these first cycles.
    for (int cycle = 0; cycle < 10; ++cycle) use_every_class_and_reload();
    const size_t handles = open_handles();
    const size_t blocks = live_allocations();

    for (int cycle = 0; cycle < 200; ++cycle) use_every_class_and_reload();
    // One handle lost in each of the 200 cycles would far exceed the margin of 10. The allocations
    // below have no margin and must match exactly.
    EXPECT_LT(open_handles(), handles + 10) << "Wine opens a few of its own as it goes, but not one for each cycle";
    EXPECT_EQ(live_allocations(), blocks);
    EXPECT_EQ(module_lock_count, engine_objects);
    // Release returns the count that remains, so 1 means that the device again holds the only
    // reference.
    for (IUnknown* lent : std::initializer_list<IUnknown*>{device.endpoint_store.Get(), &device[store::defaults]}) {
        lent->AddRef();
        EXPECT_EQ(lent->Release(), 1u);
    }
}

// The names v1 to v3 come from the index, so the values must stay in the order of the records.
INSTANTIATE_TEST_SUITE_P(, module_cycles, testing::Values(record::v1, record::v2, record::v3),
                         [](const auto& info) { return 'v' + std::to_string(info.index + 1); });

}  // namespace
}  // namespace qel::test
