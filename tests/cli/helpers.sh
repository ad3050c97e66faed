# What the command-line tests share; each sources it after setting `failures=0`.

# fail TEXT...: reports one failure and counts it.
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# waitFor FILE TEXT: up to 60 s until TEXT stands in FILE.
waitFor() {
  for _ in $(seq 600); do
    grep -qF -- "$2" "$1" && return 0
    sleep 0.1
  done
  return 1
}
