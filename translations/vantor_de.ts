<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>TForm1</name>
    <message>
        <source>Vantor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Eraser</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a Folder:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Erase</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Single File Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a File:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E&amp;rase</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gutmann 35 - Passes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>US DoD E, C &amp;&amp; E  - 7 Passes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RCMP - 3 Passes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ones - 1 Passes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>US DoD E - 3 Passes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pseudorandom - 1 Passes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Number of passes per file:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>General</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reduce memory usage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Subfolder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Silent Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit when finished</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ask before erasing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vantor v 1.0.0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copyright (c) 2026 Vantor contributors</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Delete Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete F&amp;ile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+Q</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos; is not a valid integer value</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TVelProgressDialog</name>
    <message>
        <source>Progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Estimated time remaining:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;unknown&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>vantor</name>
    <message>
        <source>Unknown error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Displays version information.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start from the default settings and remember nothing of this run.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vantor overwrites files and folders so that what they held cannot be read back, then deletes them.
The paths given are put into the window; nothing is erased before you press Erase.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A folder and a file to put into the window.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Eraser Progress (%1 pass %2/%3) %4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Eraser Verifying (pass %1/%2) %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 days, %2 hours</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 hours, %2 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 minutes, %2 seconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;unknown&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zeros</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ones</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pseudorandom data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RCMP (DSX)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>US DoD 5220.22-M (E)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>US DoD 5220.22-M (ECE)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gutmann (35 pass)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File not found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid filename</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Too many open files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File access denied</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disk full</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>write</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sync</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>rename</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>truncate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>times</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>list folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>remove folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>changed under the walk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>other file system</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>refused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>verify</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>command</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>bad input</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>other</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>vantor::Dialogs</name>
    <message>
        <source>&amp;Erase</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>vantor::TForm1</name>
    <message>
        <source>Select a folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> file, </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> files, </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the folder and everything in it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the files directly in the folder (its subfolders stay)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erase %1?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Method: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> passes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>

What is erased cannot be brought back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Successfuly Erased....    (</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>) Files Deleted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The operation completed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancelled....    </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not Erased....    </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not Erased....    Folder not found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder was not found. Nothing was erased.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The operation was cancelled. Some items were not erased and may still be readable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Some items could not be erased and may still be readable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>

First item not erased:
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> more not erased)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Some items were not erased</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>: Some items could not be erased</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open file was cancelled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erase the file?

</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Method: random bytes, </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The operation was cancelled. The file was not erased and may still be readable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Successfuly Erased</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
