#!/bin/sh
# Makes fixtures/two-pads.cfg with the real RetroArch (Debian's retroarch 1.14): its own menu's
# defaults, pad binds beside the default keys of players 1 and 2, a hot key on a pad button, a
# key our key table does not name, and the settings every save of ours sets (two players), all
# as RetroArch writes them when it saves its configuration.
set -eu
out="$(cd "$(dirname "$0")" && pwd)/fixtures/two-pads.cfg"
dir=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$dir"' EXIT
cat > "$dir/retroarch.cfg" <<'CFG'
video_driver = "sdl2"
audio_driver = "null"
config_save_on_exit = "true"
input_autodetect_enable = "false"
input_exit_emulator = "nul"
input_max_users = "2"
input_player1_a_btn = "0"
input_player1_b_btn = "1"
input_player1_up_btn = "h0up"
input_player1_left_axis = "-0"
input_player1_select_btn = "6"
input_player1_start_btn = "7"
input_player2_joypad_index = "1"
input_player2_a_btn = "1"
input_player2_b_btn = "0"
input_player2_up_btn = "h0up"
input_player2_down_btn = "h0down"
input_player2_left_axis = "-0"
input_player2_right_axis = "+0"
input_player2_start_btn = "7"
input_player2_select = "kp_equals"
input_menu_toggle_btn = "10"
CFG
mkdir "$dir/home"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
xvfb=$!
while [ ! -s "$dir/display" ]; do sleep 0.1; done
HOME="$dir/home" DISPLAY=":$(cat "$dir/display")" timeout 60 \
  retroarch --config "$dir/retroarch.cfg" --menu --max-frames=30 >"$dir/log" 2>&1
cp "$dir/retroarch.cfg" "$out"
echo "wrote $out"
