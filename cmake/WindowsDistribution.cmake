# cmake -DMODULE_32=... -DMODULE_64=... -DOUT_DIR=... -DVERSION=... -P WindowsDistribution.cmake
#
# Writes OUT_DIR/Thimbleroute-VERSION-windows.zip, what a user downloads: each
# module in a folder named for the hosts that load it, an install text and the
# SHA-256 sums of both modules. Entries carry a fixed date, so the same modules
# always give the same archive.

foreach(var MODULE_32 MODULE_64 OUT_DIR VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "WindowsDistribution: ${var} is not set")
  endif()
endforeach()
foreach(module ${MODULE_32} ${MODULE_64})
  if(NOT EXISTS "${module}")
    message(FATAL_ERROR "WindowsDistribution: no module at ${module}")
  endif()
endforeach()

# Paths as given are relative to where cmake runs; the archive is made elsewhere.
foreach(var MODULE_32 MODULE_64 OUT_DIR)
  file(REAL_PATH ${${var}} ${var})
endforeach()

set(name Thimbleroute-${VERSION}-windows)
set(folder_64 "64-bit hosts (After Effects CS5 and later)")
set(folder_32 "32-bit hosts (After Effects CS4 and earlier)")
set(stage ${OUT_DIR}/stage)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY "${stage}/${name}/${folder_64}" "${stage}/${name}/${folder_32}")
file(COPY_FILE ${MODULE_64} "${stage}/${name}/${folder_64}/Thimbleroute.aex")
file(COPY_FILE ${MODULE_32} "${stage}/${name}/${folder_32}/Thimbleroute.aex")

file(SHA256 ${MODULE_64} sum_64)
file(SHA256 ${MODULE_32} sum_32)
# sha256sum's format (binary mode), so `sha256sum -c` checks the unpacked folder.
set(sums "${sum_64} *${folder_64}/Thimbleroute.aex\n${sum_32} *${folder_32}/Thimbleroute.aex\n")
file(WRITE "${stage}/${name}/SHA256SUMS.txt" "${sums}")

# Windows line ends: the text is read on Windows, with the Notepad of the day.
set(install
"Thimbleroute ${VERSION} for After Effects on Windows

Thimbleroute is an effect: it follows one of a layer's mask paths, draws a guide
at a point along it, and can bake that point and the path's heading into
keyframes of its own Point and Angle parameters.

Which module
- \"${folder_64}\": the module for 64-bit After Effects, CS5 (10.0) and every
  later version.
- \"${folder_32}\": the module for the 32-bit versions of After Effects, which ran
  on Windows XP SP2, Vista and 7.
Take the one for your host; the other will not load in it.

Installing
1. Quit After Effects.
2. Copy Thimbleroute.aex into the host's plug-in folder, or a folder of its own
   inside it: Support Files\\Plug-ins in After Effects' installation folder, for
   instance
   C:\\Program Files\\Adobe\\Adobe After Effects <version>\\Support Files\\Plug-ins\\Thimbleroute\\
3. Start After Effects. The effect is listed as \"Thimbleroute\" under the
   category \"Nemblo\".

The module needs nothing beside it: no runtime libraries, no settings files.

Checking the download
SHA256SUMS.txt holds the SHA-256 sum of each module. On Windows:
  certutil -hashfile Thimbleroute.aex SHA256
")
string(REPLACE "\n" "\r\n" install "${install}")
file(WRITE "${stage}/${name}/INSTALL.txt" "${install}")

include(${CMAKE_CURRENT_LIST_DIR}/ZipDownload.cmake)
thimbleroute_zip_download(${stage} ${name} ${OUT_DIR}/${name}.zip WindowsDistribution)
