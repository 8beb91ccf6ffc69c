all :
    sh -c "echo [$$VXQ_PROGRESS_PFX]"
