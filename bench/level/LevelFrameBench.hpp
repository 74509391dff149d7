#pragma once

/// The drag over three kept lines in a real window: "BM_LevelScene_DragFrameWindowed", with the counters of
/// the headless "BM_LevelScene_DragFrame". Needs a display; register it only when the environment names one.
void RegisterWindowedDragFrameBenchmark();
