# Sourced by the scripts that need a display: start_xvfb starts Xvfb on a
# display nobody uses, sets DISPLAY and xvfb_pid, and returns once it takes
# clients. The caller ends it (kill "$xvfb_pid").
start_xvfb() {
  local display_file
  display_file=$(mktemp)
  # Xvfb writes the display's number once it takes clients.
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 600); do
    [ -s "$display_file" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$display_file" ]; then
    rm -f "$display_file"
    echo "$0: Xvfb did not start a display" >&2
    return 1
  fi
  DISPLAY=":$(head -n 1 "$display_file")"
  export DISPLAY
  rm -f "$display_file"
}
