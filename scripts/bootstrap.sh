#!/usr/bin/env bash
# Installs what building and testing vorax needs, from Debian's packages, when it is missing
# (with --bench, also what the benchmarks need).
# As root it installs with apt-get; otherwise it names the packages to install and stops.
set -euo pipefail

# Debian package, and a file or command that shows it is there.
packages=(
  "cmake:/usr/bin/cmake"
  "g++:/usr/bin/g++"
  "clang-format:/usr/bin/clang-format"
  "make:/usr/bin/make"
  "gfortran:/usr/bin/gfortran"
  "pkg-config:/usr/bin/pkg-config"
  "binutils:/usr/bin/readelf"
  "libgtest-dev:/usr/include/gtest/gtest.h"
  "libgmock-dev:/usr/include/gmock/gmock.h"
  "nlohmann-json3-dev:/usr/include/nlohmann/json.hpp"
  "rapidjson-dev:/usr/include/rapidjson/reader.h"
  "libcli11-dev:/usr/include/CLI/CLI.hpp"
  "libzstd-dev:/usr/include/zstd.h"
  "clang:/usr/bin/clang++"
  "libclang-rt-14-dev:/usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a"
  "locales:/usr/share/i18n/locales/de_DE"
  # The HTML report's tests open its pages in headless Chromium, with a font to draw text in.
  "chromium:/usr/bin/chromium"
  "fonts-dejavu-core:/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
  # The page's script is parse-checked with node; its screenshots are read with zlib.
  "nodejs:/usr/bin/node"
  "zlib1g-dev:/usr/include/zlib.h"
  # The Python module vorax and its tests, for Debian's interpreter /usr/bin/python3.
  "python3-dev:/usr/bin/python3-config"
  "python3-pybind11:/usr/include/pybind11/pybind11.h"
  "python3-numpy:/usr/lib/python3/dist-packages/numpy/__init__.py"
  "python3-pandas:/usr/lib/python3/dist-packages/pandas/__init__.py"
  "python3-pytest:/usr/lib/python3/dist-packages/pytest/__init__.py"
  # The JSON report is validated against its schema (docs/report.schema.json).
  "python3-jsonschema:/usr/lib/python3/dist-packages/jsonschema/__init__.py"
)

# With --bench, also what the benchmarks (VORAX_BUILD_BENCH) need; no test needs it.
if [ "${1:-}" = "--bench" ]; then
  packages+=("libbenchmark-dev:/usr/include/benchmark/benchmark.h")
  # The JSON parser bench/parsers/compare.cpp sets beside those the problem reader uses.
  packages+=("libsimdjson-dev:/usr/include/simdjson.h")
fi

missing=()
for entry in "${packages[@]}"; do
  pkg=${entry%%:*}
  probe=${entry#*:}
  [ -e "$probe" ] || missing+=("$pkg")
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "vorax needs these Debian packages: ${missing[*]}" >&2
  echo "install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi

echo "installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
