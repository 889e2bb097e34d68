# Files compiled on their own, outside the eight-file batches: each
# defines a file-scope name (a case table, a colour, a helper) that another
# file of its target defines too.
set(VEK_UNITY_APART
  base/cached_data.cpp
  engine/scene/actor_serialize.cpp
  lua/devices/rfid_lua.cpp
  lua/events/tween_lua.cpp
  lua/imgui/imgui_editors_lua.cpp
  lua/imgui/imgui_menus_lua.cpp
  lua/imgui/imgui_queries_lua.cpp
  lua/imgui/imgui_windows_lua.cpp
  lua/res/res_anim_lua.cpp
  lua/scene/actor_lua_object.cpp
  script/tree_var.cpp
  spine/skeleton_json.cpp
  tests/app/stage_fit_test.cpp
  tests/base/cached_data_test.cpp
  tests/base/inflate_buffer_test.cpp
  tests/board/link/board_lamps_test.cpp
  tests/bundle/res_hit_test_test.cpp
  tests/devices/rs232_channel_test.cpp
  tests/devices/serial_port_test.cpp
  tests/engine/render/renderer_drawing_test.cpp
  tests/engine/scene/draw/progress_bar_drawing_test.cpp
  tests/engine/scene/draw/std_material_clip_test.cpp
  tests/engine/scene/draw/std_material_kinds_test.cpp
  tests/engine/scene/draw/std_material_sprite_test.cpp
  tests/lua/core/world_memory_test.cpp
  tests/lua/devices/rs232_scripts_test.cpp
  tests/lua/kit/downcast_test.cpp
  tests/lua/kit/error_text_test.cpp
  tests/lua/script/script_lua_test.cpp
)
