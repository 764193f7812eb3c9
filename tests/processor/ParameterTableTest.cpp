#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

TEST (ParameterTable, Holds344Parameters)
{
    PluginProcessor processor;
    EXPECT_EQ (processor.getParameters().size(), 344);
}
