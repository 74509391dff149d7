# The game's modules in dependency order. Each is a folder under src/ that builds one static library (see
# FencelineModule.cmake) and the same folder under tests/ that builds its suite; both trees read this one
# list, so a module cannot be built untested or tested unbuilt. A folder with sub-modules of its own lists
# them here too, not in its CMakeLists.txt.
set(FENCELINE_MODULES
  engine/runtime
  engine/pathfinding
  engine/web
  engine/render
  engine/ui
  engine/audio
  engine/animation
  engine/platform
  engine/platform/attribution
  engine/platform/advertising
  engine/platform/social
  core/errors
  core/tasks
  core/utils
  core/logging
  core/coroutines
  core/build
  core/network
  core/analytics
  core/flogs
  game/board
  statistics
  app/services
  game/level
  app/screens
  app/scenes
  app)

# The tools, folders under tools/ with their suites under tests/tools/. The synthesiser is built even without
# FENCELINE_BUILD_TOOLS: the build makes the game's sounds with it.
set(FENCELINE_TOOLS synth)
if(FENCELINE_BUILD_TOOLS)
  list(APPEND FENCELINE_TOOLS levels sink robot)
endif()
