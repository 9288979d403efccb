# cmake -DBUNDLE=... -DIDENTITY=... -DOUT_DIR=... -P MacDistribution.cmake
#
# Writes OUT_DIR/Thimbleroute-VERSION-macos.zip, what a Mac user downloads: the
# bundle, with its folders and the executable's run bit, and an install text that
# gives the executable's SHA-256. IDENTITY is the effect's identity as the Mac
# build writes it (name, category, version). Entries carry a fixed date, so the
# same bundle always gives the same archive.

foreach(var BUNDLE IDENTITY OUT_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "MacDistribution: ${var} is not set")
  endif()
endforeach()
foreach(input ${BUNDLE}/Contents/Info.plist ${IDENTITY})
  if(NOT EXISTS "${input}")
    message(FATAL_ERROR "MacDistribution: no ${input}")
  endif()
endforeach()
# Paths as given are relative to where cmake runs; the archive is made elsewhere.
foreach(var BUNDLE IDENTITY OUT_DIR)
  file(REAL_PATH ${${var}} ${var})
endforeach()
include(${IDENTITY})
string(REGEX MATCH "^[0-9]+\\.[0-9]+" version ${EFFECT_VERSION})

cmake_path(GET BUNDLE FILENAME bundle_name)
file(READ ${BUNDLE}/Contents/Info.plist info)
foreach(key CFBundleExecutable LSMinimumSystemVersion)
  if(NOT info MATCHES "<key>${key}</key>[ \t\n]*<string>([^<]*)</string>")
    message(FATAL_ERROR "MacDistribution: Info.plist has no ${key}")
  endif()
  set(${key} ${CMAKE_MATCH_1})
endforeach()
set(executable Contents/MacOS/${CFBundleExecutable})
file(SHA256 ${BUNDLE}/${executable} sum)

set(name ${EFFECT_NAME}-${version}-macos)
set(stage ${OUT_DIR}/stage-macos)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage}/${name})
# file(COPY) keeps each file's permissions: the executable stays runnable.
file(COPY ${BUNDLE} DESTINATION ${stage}/${name})

file(WRITE "${stage}/${name}/INSTALL.txt"
"${EFFECT_NAME} ${version} for After Effects on macOS

${EFFECT_NAME} is an effect: it follows one of a layer's mask paths, draws a guide
at a point along it, and can bake that point and the path's heading into
keyframes of its own Point and Angle parameters.

${bundle_name} is one bundle for both kinds of Mac: Intel Macs with macOS
${LSMinimumSystemVersion} or later, and every Mac with Apple silicon.

Installing
1. Quit After Effects.
2. Copy ${bundle_name} into the host's Plug-ins folder, for instance
     /Applications/Adobe After Effects <version>/Plug-ins/
   or into the plug-in folder Adobe's video applications share:
     /Library/Application Support/Adobe/Common/Plug-ins/7.0/MediaCore/
3. A download is quarantined by macOS, and a host does not load a quarantined
   plug-in. In Terminal, in the folder that now holds the bundle, clear it:
     xattr -dr com.apple.quarantine ${bundle_name}
4. Start After Effects. The effect is listed as \"${EFFECT_NAME}\" under the
   category \"${EFFECT_CATEGORY}\".

If the host refuses the bundle
The bundle is signed ad hoc, not with a developer's certificate. A host that
refuses it may take it once it is signed ad hoc again as a whole, in the folder
that holds it:
     codesign --force --deep --sign - ${bundle_name}

Checking the download
The executable's SHA-256, as downloaded (signing the bundle again changes it):
     ${sum}
In Terminal:
     shasum -a 256 ${bundle_name}/${executable}
")

include(${CMAKE_CURRENT_LIST_DIR}/ZipDownload.cmake)
thimbleroute_zip_download(${stage} ${name} ${OUT_DIR}/${name}.zip MacDistribution)
