# Shared by the scripts: the Debian packages the build and tests need, installed only when missing.
ZEL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ZEL_PACKAGES=(
	g++ cmake ninja-build pkg-config ccache clang libclang-rt-14-dev
	libgtest-dev libjson-c-dev libzmq3-dev libicu-dev
	libcurl4-openssl-dev libssl-dev libxml2-dev libmuparser-dev libhttp-parser-dev libfreeimage-dev libtiff-dev zlib1g-dev
	libegl-dev libgl-dev libgl1-mesa-dri libegl-mesa0 libx11-dev libxext-dev
	qt6-base-dev qt6-qpa-plugins libxfixes-dev libfreetype-dev libharfbuzz-dev libfontconfig-dev fonts-dejavu-core
	xvfb xauth xdotool x11-utils openbox
	libavformat-dev libavcodec-dev libswscale-dev libavutil-dev ffmpeg
	python3 openssl locales imagemagick
)

zel_install_packages() {
	local missing=()
	for p in "${ZEL_PACKAGES[@]}"; do
		dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
	done
	if [ ${#missing[@]} -gt 0 ]; then
		echo "Installing: ${missing[*]}"
		local sudo=""
		[ "$(id -u)" -ne 0 ] && sudo="sudo"
		$sudo apt-get update -qq
		DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
	fi
}

# zel_build DIR [cmake options...]: configure (once) and build one tree.
zel_build() {
	local dir="$1"; shift
	cmake -S "$ZEL_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
	cmake --build "$dir" -j"$(nproc)" ${ZEL_TARGET:+--target "$ZEL_TARGET"}
}
