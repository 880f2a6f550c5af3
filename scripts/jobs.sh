# Sourced by the scripts: how many jobs their builds and tests run at once. VORAX_JOBS, when set,
# is the number (on a shared machine, fewer than the processors); otherwise every processor this
# process may run on.

# The value of the variable named $1, else $2: a whole number of 1 or more, or an error.
vorax_jobs() {
  local jobs=${!1:-$2}
  if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "$(basename "$0"): $1=$jobs: expected a whole number of 1 or more" >&2
    return 2
  fi
  echo "$jobs"
}
jobs=$(vorax_jobs VORAX_JOBS "$(nproc)") || exit 2
