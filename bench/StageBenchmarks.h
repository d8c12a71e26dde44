// The load's stages timed on their own (StageBenchmarks.cpp).
#pragma once

void RegisterStageBenchmarks();
