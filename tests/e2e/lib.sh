# Helpers for end-to-end runs: real veskar processes, each in its own network namespace, all on
# one bridge. Everything is named with a per-run prefix and removed at exit.

e2e_prefix="vsk$$"
e2e_dir=""
e2e_hosts=()

e2e_skip() {
  echo "e2e: skipped: $*"
  exit 77
}

e2e_fail() {
  echo "e2e: FAILED: $*"
  for host in "${e2e_hosts[@]}"; do
    echo "---- output of $host ----"
    tail -n 40 "$e2e_dir/$host.out" 2>/dev/null
  done
  exit 1
}

e2e_cleanup() {
  for host in "${e2e_hosts[@]}"; do
    if [ -f "$e2e_dir/$host.pid" ]; then
      kill "$(cat "$e2e_dir/$host.pid")" 2>/dev/null || true
    fi
  done
  sleep 0.3
  for host in "${e2e_hosts[@]}"; do
    [ -f "$e2e_dir/$host.pid" ] && kill -9 "$(cat "$e2e_dir/$host.pid")" 2>/dev/null || true
    ip netns del "${e2e_prefix}$host" 2>/dev/null || true
  done
  ip netns del "${e2e_prefix}hub" 2>/dev/null || true
  [ -n "$e2e_dir" ] && rm -rf "$e2e_dir"
}

# Creates the bridge namespace; skips the run where namespaces cannot be made.
e2e_setup() {
  [ "$(id -u)" -eq 0 ] || e2e_skip "needs root for network namespaces"
  command -v ip >/dev/null 2>&1 || e2e_skip "iproute2 is not installed"
  command -v unshare >/dev/null 2>&1 || e2e_skip "unshare is not installed"
  e2e_dir=$(mktemp -d /tmp/veskar-e2e.XXXXXX)
  trap e2e_cleanup EXIT
  ip netns add "${e2e_prefix}hub" 2>/dev/null || e2e_skip "cannot create network namespaces here"
  ip -n "${e2e_prefix}hub" link add br0 type bridge || e2e_skip "cannot create a bridge"
  ip -n "${e2e_prefix}hub" link set br0 up
}

# e2e_host NAME ADDRESS/PREFIX: a namespace on the bridge with that address.
e2e_host() {
  local name=$1 cidr=$2 ns="${e2e_prefix}$1"
  ip netns add "$ns" || e2e_fail "cannot create namespace $ns"
  ip link add "${e2e_prefix}${name:0:3}a" netns "$ns" type veth peer name "${e2e_prefix}${name:0:3}b" \
    netns "${e2e_prefix}hub" || e2e_fail "cannot create the veth pair for $name"
  ip -n "$ns" link set lo up
  ip -n "$ns" link set "${e2e_prefix}${name:0:3}a" name eth0
  ip -n "$ns" addr add "$cidr" dev eth0
  ip -n "$ns" link set eth0 up
  ip -n "${e2e_prefix}hub" link set "${e2e_prefix}${name:0:3}b" master br0
  ip -n "${e2e_prefix}hub" link set "${e2e_prefix}${name:0:3}b" up
}

# e2e_start NAME VESKAR [args...]: runs veskar --console in the host's namespace with its own home
# folder and computer name; its input is a FIFO, its output a file.
e2e_start() {
  local name=$1 veskar=$2; shift 2
  local home="$e2e_dir/$name.home"
  mkdir -p "$home"
  mkfifo "$e2e_dir/$name.in"
  : >"$e2e_dir/$name.out"
  e2e_hosts+=("$name")
  ip netns exec "${e2e_prefix}$name" unshare --uts sh -c 'hostname "$0"; exec "$@"' "$name" \
    env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_RUNTIME_DIR="$home/run" VESKAR_MACHINE_HIVE="$home/machine.reg" \
    "$veskar" --console --quit-at-eof "$@" <"$e2e_dir/$name.in" >"$e2e_dir/$name.out" 2>&1 &
  echo $! >"$e2e_dir/$name.pid"
  # Keep the FIFO open for writing so the program's input does not end between two lines.
  eval "exec {e2e_fd_$name}>\"$e2e_dir/$name.in\""
}

# e2e_say NAME LINE: types a line into the instance.
e2e_say() {
  local fdvar="e2e_fd_$1"
  printf '%s\n' "$2" >&"${!fdvar}"
}

# e2e_expect NAME PATTERN [SECONDS]: waits until the instance's output has a line matching the
# extended regular expression.
e2e_expect() {
  local name=$1 pattern=$2 seconds=${3:-10} waited=0
  while ! grep -qE -- "$pattern" "$e2e_dir/$name.out"; do
    sleep 0.1
    waited=$((waited + 1))
    [ $waited -ge $((seconds * 10)) ] && e2e_fail "$name never printed /$pattern/"
  done
}

# e2e_count NAME PATTERN: how many output lines match.
e2e_count() {
  grep -cE -- "$2" "$e2e_dir/$1.out" || true
}

# e2e_answer NAME PATTERN ANSWER: waits for a question ("?N ...") matching the pattern and answers
# it with "#N ANSWER".
e2e_answer() {
  local name=$1 pattern=$2 answer=$3 number
  e2e_expect "$name" "^\?[0-9]+ .*$pattern"
  number=$(grep -E -- "^\?[0-9]+ .*$pattern" "$e2e_dir/$name.out" | tail -n 1 | sed -E 's/^\?([0-9]+) .*/\1/')
  e2e_say "$name" "#$number $answer"
}

# e2e_row NAME PATTERN: the number of the newest remote-folder row matching the pattern.
e2e_row() {
  grep -E -- "^\(folder\) +[0-9]+  $2" "$e2e_dir/$1.out" | tail -n 1 | sed -E 's/^\(folder\) +([0-9]+) .*/\1/'
}
