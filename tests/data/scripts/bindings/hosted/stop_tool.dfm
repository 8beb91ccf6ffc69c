object ToolForm: TToolForm
  Caption = 'Tool run'
  ClientWidth = 200
  ClientHeight = 60
  object StartTimer: TTimer
    Interval = 1
    OnTimer = StartTimerTimer
  end
  object StopTimer: TTimer
    Enabled = False
    Interval = 50
    OnTimer = StopTimerTimer
  end
end
