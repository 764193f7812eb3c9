// Talks to the built bundle through the VST3 interfaces directly, as a host does: the module
// factory and its class information, and whole process calls on a host's audio thread under the
// allocation and lock guard.

#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <array>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

using namespace Steinberg;

namespace
{
/** The bundle's module, entered and left as a Linux host does. */
class BundleModule
{
public:
    BundleModule()
    {
        if (! library.open (juce::String (WEK_BUNDLE_PATH) + "/Contents/x86_64-linux/WEK.so"))
            return;
        using Entry = bool (*) (void*);
        using GetFactory = IPluginFactory* (PLUGIN_API*) ();
        if (auto entry = (Entry) library.getFunction ("ModuleEntry"); entry != nullptr && entry (library.getNativeHandle()))
        {
            entered = true;
            if (auto get = (GetFactory) library.getFunction ("GetPluginFactory"))
                factory = get();
        }
    }

    ~BundleModule()
    {
        if (factory != nullptr)
            factory->release();
        if (entered)
            if (auto exit = (bool (*)()) library.getFunction ("ModuleExit"))
                exit();
    }

    juce::DynamicLibrary library;
    bool entered = false;
    IPluginFactory* factory = nullptr;
};

template <typename Interface>
Interface* queryInterface (FUnknown* object, const TUID iid)
{
    void* result = nullptr;
    return object != nullptr && object->queryInterface (iid, &result) == kResultOk ? static_cast<Interface*> (result) : nullptr;
}

/** The 16 bytes of a class ID of four words as the VST3 SDK lays them out on this platform: for
    COM-compatible IDs (Windows) word 1 little-endian and word 2 as its upper then its lower half,
    each little-endian; elsewhere every word big-endian. Words 3 and 4 are four characters in
    reading order either way. */
std::array<char, 16> classId (juce::uint32 w1, juce::uint32 w2, const char* code3, const char* code4)
{
    std::array<char, 16> id {};
    const auto put = [&id] (int at, juce::uint32 v, int bytes, bool littleEndian)
    {
        for (int i = 0; i < bytes; ++i)
            id[(size_t) (at + i)] = (char) ((v >> (8 * (littleEndian ? i : bytes - 1 - i))) & 0xff);
    };
   #if COM_COMPATIBLE
    put (0, w1, 4, true);
    put (4, w2 >> 16, 2, true);
    put (6, w2 & 0xffff, 2, true);
   #else
    put (0, w1, 4, false);
    put (4, w2, 4, false);
   #endif
    std::memcpy (id.data() + 8, code3, 4);
    std::memcpy (id.data() + 12, code4, 4);
    return id;
}

juce::String fromString128 (const Vst::TChar* text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

//==============================================================================
/** A minimal host application object. */
struct HostApplication final : public Vst::IHostApplication
{
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const juce::String text ("WEK test host");
        std::memset (name, 0, sizeof (Vst::String128));
        text.copyToUTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (name), (int) sizeof (Vst::String128));
        return kResultOk;
    }
    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override { *obj = nullptr; return kResultFalse; }
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, FUnknown_iid) || FUnknownPrivate::iidEqual (iid, Vst::IHostApplication_iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

/** One parameter's automation points for a block, preallocated. */
struct ValueQueue final : public Vst::IParamValueQueue
{
    Vst::ParamID id = 0;
    int32 count = 0;
    std::array<std::pair<int32, Vst::ParamValue>, 4> points {};

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return count; }
    tresult PLUGIN_API getPoint (int32 index, int32& offset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= count)
            return kResultFalse;
        offset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return kResultTrue;
    }
    tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }
    tresult PLUGIN_API queryInterface (const TUID, void** obj) override { *obj = nullptr; return kNoInterface; }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

/** The automation of a block: up to eight parameters, preallocated. */
struct ParameterChanges final : public Vst::IParameterChanges
{
    std::array<ValueQueue, 8> queues;
    int32 used = 0;

    void add (Vst::ParamID id, Vst::ParamValue value, int32 offset)
    {
        if (used < (int32) queues.size())
        {
            auto& q = queues[(size_t) used++];
            q.id = id;
            q.count = 1;
            q.points[0] = { offset, value };
        }
    }
    int32 PLUGIN_API getParameterCount() override { return used; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < used ? &queues[(size_t) index] : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }
    tresult PLUGIN_API queryInterface (const TUID, void** obj) override { *obj = nullptr; return kNoInterface; }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

/** The VST3 ID of a parameter as the plug-in's wrapper makes it from the parameter's ID. */
Vst::ParamID vstId (const char* parameterId) { return (Vst::ParamID) juce::String (parameterId).hashCode() & 0x7fffffff; }
} // namespace

TEST (HostedFactory, ModuleFactoryAndClassesAsAHostReadsThem)
{
    BundleModule module;
    ASSERT_TRUE (module.entered);
    ASSERT_NE (module.factory, nullptr);

    PFactoryInfo info;
    ASSERT_EQ (module.factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "dorvane");
    // The build's settings for the maker, which hosts show beside the plug-in.
    EXPECT_STREQ (info.url, WEK_MAKER_WEBSITE);
    EXPECT_STREQ (info.email, WEK_MAKER_EMAIL);
    EXPECT_GT (std::strlen (info.url), 0u);
    EXPECT_GT (std::strlen (info.email), 0u);
    EXPECT_EQ (info.flags, 16);

    struct Expected { const char* category; juce::uint32 word2; };
    std::vector<Expected> expected { { "Audio Module Class", 0x9182FAEB }, { "Component Controller Class", 0x1234ABCD } };
   #if WEK_HAS_ARA_SDK
    expected.push_back ({ "ARA Main Factory Class", 0xA1B2C3D4 });
   #endif
    ASSERT_EQ (module.factory->countClasses(), (int32) expected.size());

    auto* factory2 = queryInterface<IPluginFactory2> (module.factory, IPluginFactory2_iid);
    auto* factory3 = queryInterface<IPluginFactory3> (module.factory, IPluginFactory3_iid);
    ASSERT_NE (factory2, nullptr);
    ASSERT_NE (factory3, nullptr);

    for (int32 i = 0; i < (int32) expected.size(); ++i)
    {
        SCOPED_TRACE (expected[(size_t) i].category);
        const auto id = classId (0xABCDEF01, expected[(size_t) i].word2, "Dorv", "WEKV");

        PClassInfo plain;
        ASSERT_EQ (module.factory->getClassInfo (i, &plain), kResultOk);
        EXPECT_EQ (std::memcmp (plain.cid, id.data(), 16), 0);
        EXPECT_EQ (plain.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ (plain.category, expected[(size_t) i].category);
        EXPECT_STREQ (plain.name, "WEK");

        PClassInfo2 info2;
        ASSERT_EQ (factory2->getClassInfo2 (i, &info2), kResultOk);
        EXPECT_EQ (std::memcmp (info2.cid, id.data(), 16), 0);
        EXPECT_EQ (info2.classFlags, 0u);
        EXPECT_STREQ (info2.subCategories, "Fx");
        EXPECT_STREQ (info2.vendor, "dorvane");
        EXPECT_STREQ (info2.version, "0.1.2");
        EXPECT_STREQ (info2.sdkVersion, kVstVersionString);

        PClassInfoW infoW;
        ASSERT_EQ (factory3->getClassInfoUnicode (i, &infoW), kResultOk);
        EXPECT_EQ (std::memcmp (infoW.cid, id.data(), 16), 0);
        EXPECT_EQ (infoW.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ (infoW.category, expected[(size_t) i].category);
        EXPECT_EQ (fromString128 (infoW.name), "WEK");
        EXPECT_EQ (fromString128 (infoW.vendor), "dorvane");
        EXPECT_EQ (fromString128 (infoW.version), "0.1.2");
        EXPECT_EQ (fromString128 (infoW.sdkVersion), kVstVersionString);
        EXPECT_STREQ (infoW.subCategories, "Fx");
        EXPECT_EQ (infoW.classFlags, 0u);
    }
    factory2->release();
    factory3->release();
}

TEST (HostedProcess, WholeProcessCallsNeitherAllocateNorWaitBeyondTheWrappersOwnLock)
{
    if (! wek::test::AudioThreadGuard::available())
        GTEST_SKIP() << "the allocation and lock hooks are off in sanitizer builds";

    BundleModule module;
    ASSERT_NE (module.factory, nullptr);

    PClassInfo info;
    ASSERT_EQ (module.factory->getClassInfo (0, &info), kResultOk);
    void* object = nullptr;
    ASSERT_EQ (module.factory->createInstance (info.cid, Vst::IComponent_iid, &object), kResultOk);
    auto* component = static_cast<Vst::IComponent*> (object);
    HostApplication host;
    ASSERT_EQ (component->initialize (&host), kResultOk);
    auto* processor = queryInterface<Vst::IAudioProcessor> (component, Vst::IAudioProcessor_iid);
    ASSERT_NE (processor, nullptr);

    constexpr int32 maxBlock = 512;
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlock, 48000.0 };
    ASSERT_EQ (processor->setupProcessing (setup), kResultOk);
    component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    ASSERT_EQ (component->setActive (true), kResultOk);
    processor->setProcessing (true);

    std::array<std::vector<float>, 2> in, out;
    for (auto& channel : in)
        channel.resize ((size_t) maxBlock);
    for (auto& channel : out)
        channel.resize ((size_t) maxBlock);
    std::array<float*, 2> inPointers { in[0].data(), in[1].data() }, outPointers { out[0].data(), out[1].data() };
    Vst::AudioBusBuffers inputBus, outputBus;
    inputBus.numChannels = outputBus.numChannels = 2;
    inputBus.channelBuffers32 = inPointers.data();
    outputBus.channelBuffers32 = outPointers.data();

    Vst::ProcessContext context {};
    context.sampleRate = 48000.0;
    context.tempo = 120.0;
    context.state = Vst::ProcessContext::kTempoValid;
    ParameterChanges changes;

    const std::array<const char*, 5> automated { "module", "unit/compensation", "host_slot_07", "scop/time", "spec/map/time" };

    // What the framework itself locks, each lock free while a host only processes: the wrapper's
    // callback lock around each block and, for each parameter change, the parameter's listener
    // lock (every change here is to a value the parameter does not hold, so each one reaches the
    // plug-in) and, unless it has heard the value already, the parameter state's. Only the test
    // moves the page, so its change takes both. The plug-in's message thread corrects the unmapped
    // slot to 0 and tells the host the step a stepped parameter holds while the blocks run: when
    // it does so between the wrapper's setting of the value and the parameter state's reading of
    // it, the parameter state has nothing left to tell, and the other change takes one lock
    // instead of two. Anything of the plug-in's own that blocked comes on top; a change the
    // plug-in drops takes none.
    constexpr std::size_t fewestLocks = 1 + 2 + 1, mostLocks = 1 + 2 + 2;
    std::size_t allocations = 0;
    int mismatches = 0;
    juce::String callsOutsideTheFrameworksLocks;

    std::thread audio ([&]
    {
        for (int call = 0; call < 400; ++call)
        {
            const int32 n = call % 7 == 3 ? maxBlock / 3 : maxBlock;
            for (int32 i = 0; i < n; ++i)
                for (int c = 0; c < 2; ++c)
                    in[(size_t) c][(size_t) i] = 0.7f * std::sin (0.01f * (float) (call * maxBlock + i) * (float) (c + 1));

            // Host automation: the next page each block, and one more parameter each time set to
            // a value it does not hold, so that every queued change reaches the plug-in.
            changes.used = 0;
            changes.add (vstId ("module"), (double) (call % 4) / 3.0, 0);
            changes.add (vstId (automated[(size_t) (1 + call % 4)]), (call / 4) % 2 == 0 ? 0.25 : 0.75, n / 2);
            context.state = Vst::ProcessContext::kTempoValid | ((call / 100) % 2 == 0 ? Vst::ProcessContext::kPlaying : 0);
            context.projectTimeSamples += n;

            Vst::ProcessData data;
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numSamples = n;
            data.numInputs = 1;
            data.numOutputs = 1;
            data.inputs = &inputBus;
            data.outputs = &outputBus;
            data.inputParameterChanges = &changes;
            data.processContext = &context;

            if (call < 8) // the first blocks of each page may set up what the engines need once
            {
                processor->process (data);
                continue;
            }
            std::size_t blocking = 0;
            {
                wek::test::AudioThreadGuard guard;
                processor->process (data);
                allocations += guard.allocations();
                blocking = guard.blockingCalls();
            }
            if (blocking < fewestLocks || blocking > mostLocks)
                callsOutsideTheFrameworksLocks << "call " << call << " (" << automated[(size_t) (1 + call % 4)] << "): "
                                               << (int) blocking << " locks\n";
            for (int c = 0; c < 2; ++c)
                mismatches += std::memcmp (in[(size_t) c].data(), out[(size_t) c].data(), sizeof (float) * (size_t) n) != 0 ? 1 : 0;
        }
    });
    audio.join();

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (callsOutsideTheFrameworksLocks, "") << "each call takes " << (int) fewestLocks << " to " << (int) mostLocks << " locks";
    EXPECT_EQ (mismatches, 0);

    processor->setProcessing (false);
    component->setActive (false);
    component->terminate();
    processor->release();
    component->release();
}
