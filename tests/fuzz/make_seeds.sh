#!/usr/bin/env bash
# Makes the fuzz targets' seeds from the demo data: make_seeds.sh DATA_FOLDER SEED_FOLDER.
# Each target gets the files of the kinds it reads, with the steering bytes its input begins with
# (see the target's source); the targets without demo files rely on their committed corpus.
set -euo pipefail
data=$1
out=$2
mkdir -p "$out"

seed() {  # seed TARGET NAME PREFIX-HEX FILE
  mkdir -p "$out/$1"
  { printf "$3"; cat "$4"; } > "$out/$1/$2"
}

while IFS= read -r -d '' file; do
  base=$(basename "$file")
  lower=$(echo "$base" | tr 'A-Z' 'a-z')
  case "$file" in */EMovies/*) seed movie "$base" '\x00' "$file"; continue ;; esac
  case "$lower" in
    *.loc) seed loc "$base" '\x00' "$file"; seed textscan "$base" '\x00\x00\x00' "$file" ;;
    *.blf) seed blf "$base" '\x00' "$file" ;;
    *.gui) seed layout "$base" '' "$file" ;;
    *.img) seed sprites "$base" '' "$file" ;;
    *.krn) seed kerning "$base" '' "$file" ;;
    *.oct) seed octree "$base" '' "$file" ;;
    *.hmp) seed heightmap "$base" '' "$file" ;;
    *.dds|*.png|*.tga|*.bmp)
      seed texture "$base" '\x00\x00' "$file"
      case "$lower" in *.bmp) seed bmp "$base" '\x00' "$file" ;; esac ;;
    *.bik) seed video "$base" '\x00' "$file" ;;
    *.vso) seed shader "$base" '\x02' "$file" ;;
    *.pso) seed shader "$base" '\x03' "$file" ;;
    *.prs) seed anim "$base" '\x00' "$file" ;;
    *.prb) seed anim "$base" '\x01' "$file" ;;
    *.aed) seed anim "$base" '\x02' "$file" ;;
    *.kan) seed kan "$base" '' "$file" ;;
    *staterules.txt) seed rules "$base" '' "$file" ;;
    uniform.txt) seed uniformstats "$base" '' "$file" ;;
    faces.txt) seed facestats "$base" '' "$file" ;;
    weaps.txt) seed weaponstats "$base" '' "$file" ;;
    inven.txt) seed inventorystats "$base" '' "$file" ;;
    props.txt) seed propulsionstats "$base" '' "$file" ;;
    hstat.txt) seed basehumanstats "$base" '' "$file" ;;
    vstat.txt) seed basevehiclestats "$base" '' "$file" ;;
    fnames.txt) seed firstnames "$base" '' "$file" ;;
    snames.txt) seed surnames "$base" '' "$file" ;;
    intids.txt) seed interfaceids "$base" '' "$file" ;;
    units.txt) seed humanstats "$base" '' "$file" ;;
    animal.txt) seed animalstats "$base" '' "$file" ;;
    vehicle.txt) seed vehiclestats "$base" '' "$file" ;;
    featstat.txt) seed objectstats "$base" '' "$file" ;;
    structs.txt) seed structurestats "$base" '' "$file" ;;
    feats.txt) seed featurestats "$base" '' "$file" ;;
    doors.txt) seed doorstats "$base" '' "$file" ;;
    targets.txt) seed targetstats "$base" '' "$file" ;;
    unitwpns.txt) seed unititems "$base" '\x00' "$file" ;;
    vehwpns.txt) seed unititems "$base" '\x01' "$file" ;;
    hskills.txt) seed humanskills "$base" '' "$file" ;;
    exmods.txt) seed experiencemodifiers "$base" '' "$file" ;;
    *.dyn) seed dyn "$base" '\x08' "$file" ;;
    *.key) seed keyfile "$base" '' "$file" ;;
    pathlist.ini) seed pathlist "$base" '' "$file"; seed textscan "$base" '\x01\x01\x00' "$file" ;;
    *.sbk) seed soundbank "$base" '\x00' "$file" ;;
    *.sch)  # intensity 1, then the cache's length (4 bytes, little-endian) before the cache
      size=$(stat -c %s "$file")
      seed soundcache "$base" "\\x00$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((size & 255)) $((size >> 8 & 255)) $((size >> 16 & 255)) $((size >> 24 & 255)))" "$file" ;;
  esac
done < <(find "$data" -type f -size -256k -print0)

# The catalogue targets read the start of the index and the data behind it.
if [ -f "$data/catalog.dat" ]; then
  mkdir -p "$out/catalogue" "$out/cataloguegz"
  { head -c 480 "$data/catalog.dat"
    dd if="$data/catalog.dat" iflag=skip_bytes,count_bytes skip=32768 count=60000 status=none; } > "$out/catalogue/catalog.dat"
  cp "$out/catalogue/catalog.dat" "$out/cataloguegz/catalog.dat"
fi
