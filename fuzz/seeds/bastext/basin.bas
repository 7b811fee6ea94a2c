Check 0000
Auto 10

Var a: Num = 1.5
Var b$: Str = "x""\#001\a"
Var c: NumFOR = 1, 10, 1, 10, 2
Var d: NumArray(2,2) = 1,2,3,4
Var e$: StrArray(2) = "ab"

  10 PRINT AT 1,2;"\::\ .\*\`\@\\\#013\{a1,2t5}"
  20 REM \#016\#002 PRINT
