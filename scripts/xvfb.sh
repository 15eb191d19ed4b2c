# Sourced by the scripts that need a display: start_xvfb starts Xvfb on a
# display nobody uses, sets DISPLAY and xvfb_pid, and returns once it takes
# clients. The caller ends it (kill "$xvfb_pid").
start_xvfb() {
  local display_file log attempt
  display_file=$(mktemp)
  log=$(mktemp)
  # Servers started at the same moment share the folder of compiled keymaps
  # (/var/lib/xkb), and one of them can fail to read its keymap: it ends at
  # once, and a second start succeeds.
  for attempt in 1 2 3; do
    # Xvfb writes the display's number once it takes clients. Without
    # -noreset it resets whenever its last client leaves, and a client that
    # connects meanwhile (a program restarted at that moment) cannot open
    # the display.
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$display_file" >"$log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 600); do
      [ -s "$display_file" ] && break
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    [ -s "$display_file" ] && break
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  done
  if [ ! -s "$display_file" ]; then
    echo "$0: Xvfb did not start a display ($attempt attempts); its last output:" >&2
    tail -n 5 "$log" >&2
    rm -f "$display_file" "$log"
    return 1
  fi
  DISPLAY=":$(head -n 1 "$display_file")"
  export DISPLAY
  rm -f "$display_file" "$log"
}
