#pragma once

#include "processor/PluginProcessor.h"

namespace wek::test
{
/** [message thread] Sets a parameter to a plain value as a host would, notifying the host; a
    missing parameter is left alone. Shared by the gallery and the benchmarks. */
inline void setPlainValue (PluginProcessor& processor, const char* id, float plainValue)
{
    if (auto* parameter = processor.parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}
} // namespace wek::test
