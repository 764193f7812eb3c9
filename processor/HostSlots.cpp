/*
 * Keeps 64 slot parameters and the parameters they are bound to mirrored in both directions.
 * Listener calls put host values and gesture begins and ends into per-slot atomics and only try
 * the lock. On the message thread they sync at once; otherwise they ask for a later sync through
 * the change callback. refresh binds slots from the state properties, and assign, clear and swap
 * rewrite those properties and then rebind. While syncing is set, listener calls caused by this
 * class's own parameter writes are ignored, so they do not echo back.
 */
#include "processor/HostSlots.h"

#include "processor/MessageThread.h"

#include <cmath>
#include <set>

namespace
{
// Bit flags OR-ed into pendingGestures. For example, a target begin and end arriving before one
// sync leave 1|2 = 3, and that sync opens and closes the slot's gesture in the same pass.
constexpr int gestureTargetBegins = 1, gestureTargetEnds = 2, gestureSlotBegins = 4, gestureSlotEnds = 8;

/** The normalised value the target takes for a slot value: snapped to the target's legal values. */
float snappedTargetValue (const juce::RangedAudioParameter& target, float slotValue)
{
    // Bool targets snap by threshold, so a slot value of 0.6 gives 1.
    if (dynamic_cast<const juce::AudioParameterBool*> (&target) != nullptr)
        return slotValue >= 0.5f ? 1.0f : 0.0f;

    const auto& range = target.getNormalisableRange();
    // Converts to real units, snaps, then converts back. For a range of 0..4 with step 1, a slot
    // value of 0.3 gives 1.2, then 1, then 0.25.
    return range.convertTo0to1 (range.snapToLegalValue (range.convertFrom0to1 (slotValue)));
}

/** Restores a flag on leaving a scope. */
struct FlagScope
{
    // exchange sets the new value and keeps the old one in a single step, so nested scopes restore
    // the flags in reverse order.
    FlagScope (std::atomic<bool>& flagToUse, bool value) : flag (flagToUse), previous (flagToUse.exchange (value)) {}
    ~FlagScope() { flag.store (previous); }

    std::atomic<bool>& flag;
    const bool previous;
};
} // namespace

HostSlots::HostSlots (juce::AudioProcessorValueTreeState& state, std::function<void()> callback, SettledValue settled)
    : parameters (state), changeCallback (std::move (callback)), settledValue (std::move (settled))
{
    for (int i = 0; i < numSlots; ++i)
    {
        auto* parameter = parameters.getParameter (id (i));
        jassert (parameter != nullptr);
        slotParameters[(size_t) i] = parameter;
        // The slot's parameter index is cached so that listener calls can match it without a
        // lookup. A value of -1 never matches a real index.
        slotParameterIndices[(size_t) i] = parameter != nullptr ? parameter->getParameterIndex() : -1;
        // -1 means no pending host value; a value in 0..1 means one is pending.
        pendingValues[(size_t) i].store (-1.0f);
        pendingGestures[(size_t) i].store (0);
        targetIndices[(size_t) i].store (-1);
    }

    // Binds targets from the saved properties and writes each target's value, or 0, into its slot.
    refresh();
}

HostSlots::~HostSlots()
{
    const juce::ScopedLock scope (lock);
    // The lock is recursive, so listener calls caused by endChangeGesture here take it, see
    // syncing and return. The flag is never cleared because the object is going away.
    syncing.store (true);
    for (int i = 0; i < numSlots; ++i)
        endGestures (i);
}

//==============================================================================
juce::String HostSlots::id (int index) { return "host_slot_" + juce::String::formatted ("%02d", index + 1); }

juce::Identifier HostSlots::key (int index)
{
    return juce::Identifier ("wek.host_slot." + juce::String::formatted ("%02d", index + 1) + ".target");
}

// For example, index 27 gives "BB" and index 63 gives "CL".
juce::String HostSlots::letter (int index)
{
    juce::String letters;
    letters << juce::String::charToString ((juce::juce_wchar) ('A' + index / 26))
            << juce::String::charToString ((juce::juce_wchar) ('A' + index % 26));
    return letters;
}

int HostSlots::getTargetIndex (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, numSlots) ? targetIndices[(size_t) index].load() : -1;
}

// A linear scan over indices written only in the constructor, so listener threads can call it
// without the lock.
int HostSlots::slotForParameterIndex (int parameterIndex) const noexcept
{
    for (int i = 0; i < numSlots; ++i)
        if (slotParameterIndices[(size_t) i] == parameterIndex)
            return i;
    return -1;
}

void HostSlots::endGestures (int index)
{
    const auto i = (size_t) index;
    // The open flags make sure each gesture is ended exactly once. The target is reached through
    // targets[i], so this must run before targets[i] is replaced.
    if (slotGestureOpen[i])
    {
        slotGestureOpen[i] = false;
        if (slotParameters[i] != nullptr)
            slotParameters[i]->endChangeGesture();
    }
    if (targetGestureOpen[i])
    {
        targetGestureOpen[i] = false;
        if (targets[i] != nullptr)
            targets[i]->endChangeGesture();
    }
}

//==============================================================================
void HostSlots::refresh()
{
    const juce::ScopedLock scope (lock);
    const FlagScope syncScope (syncing, true);
    const FlagScope refreshScope (refreshing, true);

    // The first slot naming a target keeps it. A higher slot naming the same ID is unbound, and
    // its property is removed.
    std::set<juce::String> taken;
    for (int index = 0; index < numSlots; ++index)
    {
        const auto i = (size_t) index;
        const auto text = parameters.state.getProperty (key (index)).toString();

        juce::RangedAudioParameter* target = nullptr;
        // IDs of slot parameters are refused, so no slot can mirror another slot.
        if (text.isNotEmpty() && ! text.startsWith ("host_slot_") && taken.count (text) == 0)
            target = parameters.getParameter (text);

        // Only a slot whose binding changes drops what is pending for it: a host value or a
        // deferred gesture end of a slot that stays bound to the same target must still arrive,
        // or the host would be left with a gesture that never ends.
        const bool rebound = target != targets[i];
        if (rebound)
        {
            endGestures (index);
            pendingValues[i].store (-1.0f);
            pendingGestures[i].store (0);
        }

        float value = 0.0f;
        if (target != nullptr)
        {
            taken.insert (text);
            targets[i] = target;
            targetIndices[i].store (target->getParameterIndex());
            value = target->getValue();
        }
        else
        {
            // An invalid ID is erased from the state, so the property always matches the binding.
            if (text.isNotEmpty())
                parameters.state.removeProperty (key (index), nullptr);
            targets[i] = nullptr;
            targetIndices[i].store (-1);
        }

        // Written while syncing is set, so the listener call this causes is ignored.
        if (slotParameters[i] != nullptr)
            slotParameters[i]->setValueNotifyingHost (value);
    }
}

void HostSlots::dropPendingValues() noexcept
{
    for (auto& pending : pendingValues)
        pending.store (-1.0f);
}

void HostSlots::assign (int index, const juce::String& parameterId)
{
    if (! juce::isPositiveAndBelow (index, numSlots))
        return;

    const juce::ScopedLock scope (lock);
    // An empty ID unmaps the slot; refresh then sets the slot to 0.
    if (parameterId.isEmpty())
        parameters.state.removeProperty (key (index), nullptr);
    else
        parameters.state.setProperty (key (index), parameterId, nullptr);
    refresh();
}

bool HostSlots::assigned (const juce::String& parameterId) const
{
    for (int i = 0; i < numSlots; ++i)
        if (parameters.state.getProperty (key (i)).toString() == parameterId)
            return true;
    return false;
}

juce::String HostSlots::displayName (int index) const
{
    const auto text = targetId (index);
    if (auto* parameter = text.isNotEmpty() ? parameters.getParameter (text) : nullptr)
        return parameter->getName (256);
    return text;
}

juce::String HostSlots::targetId (int index) const
{
    if (! juce::isPositiveAndBelow (index, numSlots))
        return {};
    return parameters.state.getProperty (key (index)).toString();
}

void HostSlots::clear (int index)
{
    if (! juce::isPositiveAndBelow (index, numSlots))
        return;

    const auto i = (size_t) index;
    const juce::ScopedLock scope (lock);
    {
        const FlagScope syncScope (syncing, true);
        // Gestures end before targets[i] is cleared, since endGestures ends the target's gesture
        // through that pointer.
        endGestures (index);
    }

    targets[i] = nullptr;
    targetIndices[i].store (-1);
    pendingValues[i].store (-1.0f);
    pendingGestures[i].store (0);
    parameters.state.removeProperty (key (index), nullptr);

    const FlagScope syncScope (syncing, true);
    if (slotParameters[i] != nullptr)
        slotParameters[i]->setValueNotifyingHost (0.0f);
}

void HostSlots::swap (int a, int b)
{
    if (a == b || ! juce::isPositiveAndBelow (a, numSlots) || ! juce::isPositiveAndBelow (b, numSlots))
        return;

    const juce::ScopedLock scope (lock);
    // Both IDs are read before either is written, because writing slot a's property would change
    // what targetId (a) returns.
    const auto textA = targetId (a), textB = targetId (b);
    const FlagScope syncScope (syncing, true);
    const FlagScope refreshScope (refreshing, true);

    // Both slots end their gestures and drop pending values, because those belong to the targets
    // they had before the exchange.
    for (const auto index : { a, b })
    {
        endGestures (index);
        pendingValues[(size_t) index].store (-1.0f);
        pendingGestures[(size_t) index].store (0);
    }

    const auto write = [this] (int index, const juce::String& text)
    {
        if (text.isEmpty())
            parameters.state.removeProperty (key (index), nullptr);
        else
            parameters.state.setProperty (key (index), text, nullptr);
    };
    write (a, textB);
    write (b, textA);

    // refreshing stays set through the property writes and this rebind.
    refresh();
}

//==============================================================================
void HostSlots::finishListenerCall (bool lockTaken)
{
    // Only the message thread applies at once: a sync sets parameters, and the framework's
    // notification of a parameter change takes locks that the audio thread must not wait for.
    if (lockTaken && wek::isMessageThread())
    {
        // sync takes the recursive lock again; the exit afterwards releases the hold this listener
        // call took.
        sync();
        lock.exit();
        return;
    }

    if (lockTaken)
        lock.exit();
    changeCallback();
}

void HostSlots::gestureChanged (int parameterIndex, bool starting) noexcept
{
    // Never waits. If the lock is busy, the gesture is still recorded in the atomics and the
    // callback asks for a later sync.
    const auto lockTaken = lock.tryEnter();
    // Holding the lock while syncing is set means this call came from this class's own write on
    // the same thread, so it is dropped.
    if (lockTaken && syncing.load())
    {
        lock.exit();
        return;
    }

    if (const auto slot = slotForParameterIndex (parameterIndex); slot >= 0)
    {
        // Host automation of a slot sets the flags that open or close the target's gesture in
        // sync.
        pendingGestures[(size_t) slot].fetch_or (starting ? gestureSlotBegins : gestureSlotEnds);
    }
    else
    {
        for (int i = 0; i < numSlots; ++i)
            if (targetIndices[(size_t) i].load() == parameterIndex)
                pendingGestures[(size_t) i].fetch_or (starting ? gestureTargetBegins : gestureTargetEnds);
    }

    finishListenerCall (lockTaken);
}

void HostSlots::parameterValueChanged (int parameterIndex, float normalisedValue) noexcept
{
    // NaN and infinity are dropped before any state is touched.
    if (! std::isfinite (normalisedValue))
        return;

    const auto lockTaken = lock.tryEnter();
    if (lockTaken && syncing.load())
    {
        lock.exit();
        return;
    }

    if (const auto slot = slotForParameterIndex (parameterIndex); slot >= 0)
        pendingValues[(size_t) slot].store (juce::jlimit (0.0f, 1.0f, normalisedValue));

    finishListenerCall (lockTaken);
}

void HostSlots::sync()
{
    // Another thread holds the lock, so the callback asks for a retry.
    if (! lock.tryEnter())
    {
        changeCallback();
        return;
    }

    // A sync re-entered through its own parameter writes returns here.
    if (syncing.load())
    {
        lock.exit();
        return;
    }

    syncing.store (true);
    bool unsettled = false;
    for (size_t i = 0; i < (size_t) numSlots; ++i)
    {
        auto* slot = slotParameters[i];
        auto* target = targets[i];
        if (slot == nullptr)
            continue;

        // Taken and cleared in one step, so a flag set meanwhile waits for the next sync. Begins
        // are applied before values and ends after them, so the host sees each value change inside
        // its gesture.
        const auto gestures = pendingGestures[i].exchange (0);
        if ((gestures & gestureTargetBegins) != 0 && target != nullptr && ! slotGestureOpen[i])
        {
            slotGestureOpen[i] = true;
            slot->beginChangeGesture();
        }
        if ((gestures & gestureSlotBegins) != 0 && target != nullptr && ! targetGestureOpen[i])
        {
            targetGestureOpen[i] = true;
            target->beginChangeGesture();
        }

        const auto pending = pendingValues[i].exchange (-1.0f);
        if (target != nullptr && pending >= 0.0f)
        {
            const auto wanted = snappedTargetValue (*target, pending);
            // The tolerance skips writes of an equal value, which would notify the host for
            // nothing.
            if (std::abs (wanted - target->getValue()) > valueTolerance)
                target->setValueNotifyingHost (wanted);
        }

        // A target value another thread is handing over may yet be refused: the slot follows
        // once it is settled.
        const auto settled = target != nullptr ? settledValue (*target) : std::optional<float> (0.0f);
        unsettled = unsettled || ! settled.has_value();
        const auto shown = settled.value_or (slot->getValue());
        if (std::abs (slot->getValue() - shown) > valueTolerance)
            slot->setValueNotifyingHost (shown);

        if ((gestures & gestureTargetEnds) != 0 && slotGestureOpen[i])
        {
            slotGestureOpen[i] = false;
            slot->endChangeGesture();
        }
        if ((gestures & gestureSlotEnds) != 0 && targetGestureOpen[i])
        {
            targetGestureOpen[i] = false;
            if (target != nullptr)
                target->endChangeGesture();
        }
    }
    syncing.store (false);
    lock.exit();
    if (unsettled)
        changeCallback();
}
