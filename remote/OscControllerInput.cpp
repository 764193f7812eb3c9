/*
 * Handles incoming OSC messages and bundles. A message under the address prefix either asks for a
 * forced full report ("request") or names a parameter. That parameter must be assigned to a host
 * slot, exist, carry a finite int32 or float32 first argument, and pass the legal-value,
 * range-pair and crossover checks before applyValue sets it. Bundles are walked recursively, and
 * each message in them takes the same path.
 */
#include "remote/OscController.h"

#include "processor/HostSlots.h"
#include "processor/PluginProcessor.h"
#include "remote/OscValueRules.h"

#include <cmath>

// Incoming traffic. Each message passes the checks below in order; one that fails any of them is
// dropped without an answer and changes nothing.

void OscController::oscMessageReceived (const juce::OSCMessage& message)
{
    const auto address = message.getAddressPattern().toString();

    // Plain text: wildcard patterns are not expanded, so an address holding one names no parameter.
    if (! address.startsWith (addressPrefix))
        return;
    // The ID is everything after the prefix, so "/wek/spec/view" yields "spec/view".
    const auto id = address.substring ((int) std::char_traits<char>::length (addressPrefix));

    if (id == "request")
    {
        sendCurrentState (true);
        return;
    }

    // The host-slot assignment gates every parameter, so an unassigned ID is ignored even when the
    // parameter exists.
    if (message.isEmpty() || id.isEmpty() || processor.hostSlots == nullptr || ! processor.hostSlots->assigned (id))
        return;

    auto* parameter = processor.parameters.getParameter (id);
    if (parameter == nullptr)
        return;

    // Only the first argument is read; any further arguments are ignored.
    const auto& argument = message[0];
    float v = 0.0f;
    if (argument.isInt32())
        v = (float) argument.getInt32();
    else if (argument.isFloat32())
        v = argument.getFloat32();
    else
        return;
    if (! std::isfinite (v))
        return;

    // Choice, int and bool parameters are treated as discrete; a choice value arrives counted from
    // 1, so 3 becomes index 2.
    const bool isChoice = dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr;
    const bool discrete = isChoice || dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr
                       || dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr;
    if (isChoice)
        v -= 1.0f;

    // The value is checked against the parameter's range, and against legal steps for discrete
    // ones; an empty result drops the message.
    const auto legal = wek::osc::legalValue (parameter->getNormalisableRange(), v, discrete);
    if (! legal)
        return;
    const auto d = *legal;

    if (const auto pair = wek::osc::rangePairOf (id))
    {
        auto* low = processor.parameters.getParameter (pair->lowId);
        auto* high = processor.parameters.getParameter (pair->highId);
        if (low == nullptr || high == nullptr)
            return;

        // The new value is checked against the current plain value of the other end of its
        // low/high pair.
        auto* sibling = pair->isLow ? high : low;
        if (! wek::osc::rangePairAllows (pair->isLow, d, sibling->convertFrom0to1 (sibling->getValue())))
            return;
    }

    if (const auto crossover = wek::osc::crossoverNumber (id); crossover > 0)
        if (! wek::osc::crossoverAllows (crossover, d, processor.getCrossoverFrequencies()))
            return;

    applyValue (id, *parameter, d);
}

void OscController::applyValue (const juce::String& id, juce::RangedAudioParameter& parameter, float value)
{
    // These four IDs go through processor setters instead of a host gesture; a page outside 0..3
    // falls back to 0.
    if (id == "module")
    {
        const auto page = juce::roundToInt (value);
        processor.setAnalyzerPageState (static_cast<wek::AnalyzerPage> (page >= 0 && page <= 3 ? page : 0));
    }
    else if (id == "mode")
    {
        processor.setOfflineMode (value >= 0.5f);
    }
    else if (id == "spec/view")
    {
        processor.setSpecMapView (value >= 0.5f);
    }
    else if (id == "corr/mode")
    {
        processor.setCorrMode (juce::roundToInt (value));
    }
    else
    {
        // One complete gesture, as a host records an edit.
        const auto normalised = juce::jlimit (0.0f, 1.0f, parameter.convertTo0to1 (value));
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (normalised);
        parameter.endChangeGesture();
    }
}

void OscController::oscBundleReceived (const juce::OSCBundle& bundle)
{
    // Time tags are not used: every element is handled now, in order.
    for (const auto& element : bundle)
        handleElement (element);
}

void OscController::handleElement (const juce::OSCBundle::Element& element)
{
    if (element.isMessage())
        oscMessageReceived (element.getMessage());
    else if (element.isBundle())
        oscBundleReceived (element.getBundle());
}
